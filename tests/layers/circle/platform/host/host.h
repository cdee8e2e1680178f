#pragma once

#include "platform/host/signals.h"
#include "platform/pc/memory.h"
