#include "core/datepattern.h"
