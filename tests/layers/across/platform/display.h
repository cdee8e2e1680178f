#pragma once

#include "platform/session.h"
#include "tests/support/run.h"
