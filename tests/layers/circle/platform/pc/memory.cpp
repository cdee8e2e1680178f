#include "platform/pc/memory.h"
