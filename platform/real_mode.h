// Real-mode access for the program: the current segment that byte reads go through, the
// program's data segment, and 16-bit variables in that segment that machine code reaches
// by their near addresses.
#pragma once

#include <cstdint>

#include "platform/runtime.h"

// The program's data segment: its variables, its string space and its stack. The current
// segment at the start of a run.
std::uint16_t DataSegment();

// Selects the segment every later PeekByte reads from (ReadBiosByte selects 0000h).
void SetSegment(const std::uint16_t& segment, const CallSite& site = CallSite::current());
// The byte at offset within the current segment.
std::uint8_t PeekByte(const std::uint16_t& offset, const CallSite& site = CallSite::current());

// A 16-bit variable of the program in its data segment. Each one has its own near address,
// handed out once for the whole process as a linker would; its value lives in the machine's
// memory, so every run starts it at 0.
struct DataWord {
  std::uint16_t address = 0;
};
DataWord ReserveDataWord();
void SetDataWord(const DataWord& variable, const std::uint16_t& value);
std::uint16_t DataWordValue(const DataWord& variable);
