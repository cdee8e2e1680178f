#pragma once

#include "platform/display.h"
