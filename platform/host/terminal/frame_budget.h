// The frame budget is the host's, shared by both frontends: platform/host/frame_budget.h.
// This header stands in for it until the terminal frontend includes that one.
#pragma once

#include "platform/host/frame_budget.h"
