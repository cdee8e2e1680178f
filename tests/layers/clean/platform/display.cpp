#include "platform/display.h"

#include "platform/host/host.h"
#include "platform/pc/memory.h"
