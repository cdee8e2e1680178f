#pragma once

// Found beside this file, as the compiler finds it.
#include "platform/pc/memory.h"
#include "registers.h"
