#pragma once

#include "flow/walk.h"
#include "platform/pc/memory.h"
