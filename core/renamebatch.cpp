#include "core/renamebatch.h"
