#pragma once

#include "platform/pc/cpu/execute.h"
