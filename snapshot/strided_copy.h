// A byte copy between any two places of the machine's memory, each with its own step,
// done by the copy routine on the x86 core.
#pragma once

#include <cstdint>

// Copies count bytes from sourceSegment:sourceOffset to destinationSegment:destinationOffset,
// the offsets moving on by their steps after each byte and wrapping within their segments.
// CopyRoutineImage must have been built.
void StridedCopy(const std::uint16_t& count, const std::uint16_t& sourceSegment,
                 const std::uint16_t& sourceOffset, const std::uint16_t& sourceStep,
                 const std::uint16_t& destinationSegment, const std::uint16_t& destinationOffset,
                 const std::uint16_t& destinationStep);
