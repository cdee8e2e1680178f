// The keyboard service: the key poll's full path.
#include "platform/keyboard.h"

#include "platform/host/number_text.h"
#include "platform/pc/key_table.h"
#include "platform/pc/keyboard.h"
#include "platform/session.h"

using platform::Session;
using platform::TheSession;

namespace {

// Extended keys the poll passes on as the two bytes 0, scan code; others are dropped.
bool IsReportedScanCode(std::uint8_t scan) {
  return scan == 0x03 || (scan >= 0x0F && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) ||
         (scan >= 0x2C && scan <= 0x32) || (scan >= 0x3B && scan <= 0x44) ||
         (scan >= 0x47 && scan <= 0x49) || scan == 0x4B || scan == 0x4D ||
         (scan >= 0x4F && scan <= 0x8C);
}

std::string Hex(const std::string& bytes) {
  std::string hex;
  // The cast keeps bytes from 80h up from turning negative where char is signed.
  for (const char c : bytes)
    hex += host::HexDigits(static_cast<unsigned char>(c), 2);
  return hex;
}

// Keys leave through here so that each is traced; empty results skip it and record no event.
std::string ReturnKey(Session& session, std::string key) {
  platform::TraceEvent(session, "key", ",\"bytes\":\"" + Hex(key) + "\"");
  return key;
}

}  // namespace

std::string platform::PollKeyFullPath(CallSite site) {
  (void)site;
  Session& session = TheSession();
  host::Sync(session.host, session.machine);
  ++session.polls;
  pc::Machine& machine = session.machine;
  if (!machine.dos.stdinIsConsole) {
    const int byte = host::ReadStdinByte(session.host, machine);
    // End of input leaves as an exception, so an empty string keeps meaning that no key came.
    if (byte < 0) throw platform::EndOfInput{};
    return ReturnKey(session, std::string(1, static_cast<char>(byte)));
  }
  host::FeedKeyboard(session.host, machine);
  const auto functions = session.keyboardFunctions;
  // Only Ctrl-Break goes round again; any other keystroke ends the poll, and later ones wait for
  // the next.
  while (pc::CheckKey(machine.memory, functions)) {
    const std::uint16_t word = *pc::ReadKey(machine.memory, functions);
    if (word == pc::kCtrlBreakWord) continue;
    const auto scan = static_cast<std::uint8_t>(word >> 8);
    auto character = static_cast<std::uint8_t>(word & 0xFF);
    // The enhanced functions mark the grey keys with E0h in the low byte; clearing it makes 48E0h
    // read like 4800h, returned as 0, 48h.
    if (functions == pc::KeyboardFunctions::Enhanced && (character == 0xE0 || character == 0xF0)) {
      character = 0;
    }
    if (character == 0xFD) return {};
    if (character != 0) return ReturnKey(session, std::string(1, static_cast<char>(character)));
    // The keystroke has already been read here, so it is lost, and the empty result does not prove
    // the buffer empty.
    if (!IsReportedScanCode(scan)) return {};
    return ReturnKey(session, std::string{'\0', static_cast<char>(scan)});
  }
  return {};
}
