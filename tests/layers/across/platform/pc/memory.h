#pragma once

#include "platform/host/host.h"
