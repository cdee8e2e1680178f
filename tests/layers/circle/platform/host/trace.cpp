#include "platform/host/trace.h"

#include "platform/host/signals.h"
