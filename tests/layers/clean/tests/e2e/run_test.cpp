#include "tests/support/run.h"
#include "flow/walk.h"
#include "platform/host/host.h"
