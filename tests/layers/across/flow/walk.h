#pragma once

#include "platform/display.h"
#include "platform/pc/memory.h"
#include "platform/session.h"
