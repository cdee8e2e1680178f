/*
 * Gives the program byte reads through the session's selected segment, and 16-bit variables at
 * fixed addresses in emulated memory.
 */
#include "platform/real_mode.h"

#include <cstdlib>

#include "platform/pc/program_memory.h"
#include "platform/session.h"

using platform::Session;
using platform::TheSession;

std::uint16_t DataSegment() {
  return pc::kProgramDataSegment;
}

void SetSegment(const std::uint16_t& segment, const CallSite& site) {
  (void)site;
  Session& session = TheSession();
  host::Spend(session.host, session.machine);
  platform::SelectSegment(session, segment);
}

std::uint8_t PeekByte(const std::uint16_t& offset, const CallSite& site) {
  (void)site;
  Session& session = TheSession();
  host::Sync(session.host, session.machine);
  return platform::ReadThroughSegment(session, offset);
}

DataWord ReserveDataWord() {
  // Shared by the whole process and never reset, so addresses stay fixed from run to run; 0100h up
  // to 0300h at two bytes each holds 256 variables.
  static std::uint16_t next = pc::kVariableAreaStart;
  // The variable area is sized for the program's own variables: running out is a build
  // mistake, found the first time the program starts.
  if (next >= pc::kVariableAreaEnd) std::abort();
  const DataWord variable{next};
  next = static_cast<std::uint16_t>(next + 2);
  return variable;
}

// A DataWord holds only an address, so a session must exist before its value is set or read. The
// selected segment plays no part.
void SetDataWord(const DataWord& variable, const std::uint16_t& value) {
  pc::WriteWord(TheSession().machine.memory, pc::kProgramDataSegment, variable.address, value);
}

std::uint16_t DataWordValue(const DataWord& variable) {
  return pc::ReadWord(TheSession().machine.memory, pc::kProgramDataSegment, variable.address);
}
