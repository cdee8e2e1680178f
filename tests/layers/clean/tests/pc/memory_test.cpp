#include "platform/pc/memory.h"
#include "tests/support/run.h"
