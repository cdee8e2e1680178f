// The whole virtual PC: memory with its BIOS data area, display adapter, timer, DOS.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pc/display.h"
#include "platform/pc/dos.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/memory.h"
#include "platform/pc/timer.h"

namespace pc {

// How the machine is set up when the program starts.
struct MachineConfig {
  Adapter adapter = Adapter::Vga;
  std::uint8_t startMode = kMode80x25;  // a text mode the adapter has: 01h, 03h or 07h
  int startRows = 25;                   // 25, 43 or 50
  CursorPosition startCursor{};         // 0-based
  int startPage = 0;
  std::vector<std::uint8_t> startCells;  // character/attribute pairs of the start page
  double startSeconds = 0;               // time of day
  DosVersion dos{};
  std::uint8_t modelByte = 0xFC;  // an AT-class machine
  bool enhancedKeyboard = true;   // 101/102 keys
};

struct Machine {
  Memory memory{};
  Display display{};
  Timer timer{};
  Dos dos{};
};

// Power on: the BIOS data area, the start-up text mode with its page, screen and cursor,
// the keyboard buffer and the time of day. The configuration is taken as valid.
void Boot(Machine& machine, const MachineConfig& config);

// Which keyboard functions a program finds usable: the enhanced ones when the model byte
// is FCh or below or FEh and the data area flags a 101/102-key keyboard.
KeyboardFunctions DetectKeyboardFunctions(const Memory& memory);

}  // namespace pc
