#include "core/renameplan.h"
