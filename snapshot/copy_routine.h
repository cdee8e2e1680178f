// The machine-code routine behind StridedCopy, kept as a byte string in the program's data.
#pragma once

#include <cstdint>

#include "platform/strings.h"

// The 64 bytes of the routine; empty until BuildCopyRoutine. Built once a run, then shared
// and never changed.
extern ByteString CopyRoutineImage;
// How many times BuildCopyRoutine has run in this process.
extern std::int32_t copyRoutineBuilds;

// Assembles CopyRoutineImage from its sixteen 32-bit constants.
void BuildCopyRoutine();
