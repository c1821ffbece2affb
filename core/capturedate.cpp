#include "core/capturedate.h"
