#include "platform/host/signals.h"

#include "platform/host/trace.h"
