#include "core/fileorder.h"
