/*
 * Builds the virtual PC's start-up state from a configuration and works out which keyboard
 * functions suit it. Memory and devices are cleared before anything is set. The page, cells and
 * cursor follow the video mode because they depend on its geometry. Detection reads the model byte
 * and keyboard flag back from memory, not from the configuration.
 */
#include "platform/pc/machine.h"

#include <algorithm>

#include "platform/pc/bios_data_area.h"

namespace pc {
namespace {

std::uint16_t EquipmentWord(const MachineConfig& config) {
  // One floppy drive, and the initial video mode in bits 4-5: 11 for a monochrome
  // adapter (or mode 07h on a VGA), else 01 for 40x25 colour and 10 for 80x25 colour.
  std::uint16_t video = 0x20;
  if (IsMonochrome(config.adapter) || config.startMode == kModeMono80x25) video = 0x30;
  // Comes last, so 40x25 wins over the monochrome bits; 80x25 colour gives 0021h.
  if (config.startMode == kMode40x25) video = 0x10;
  return static_cast<std::uint16_t>(0x0001 | video);
}

}  // namespace

void Boot(Machine& machine, const MachineConfig& config) {
  Memory& memory = machine.memory;
  std::fill_n(memory.bytes.get(), kMemoryBytes, std::uint8_t{0});
  machine.display = Display{};
  machine.display.adapter = config.adapter;
  machine.dos = Dos{};
  machine.dos.version = config.dos;
  machine.timer = Timer{};

  bda::SetWord(memory, bda::kEquipmentWord, EquipmentWord(config));
  bda::SetByte(memory, bda::kKeyboardFlags3,
               config.enhancedKeyboard ? bda::kEnhancedKeyboardBit : 0);
  WriteByte(memory, bda::kModelSegment, bda::kModelOffset, config.modelByte);
  ResetKeyboardBuffer(memory);

  SetVideoMode(memory, machine.display, config.startMode, config.startRows);
  // Keeps the page within 0-7; with 4096-byte pages, page 2 starts at 8192.
  const auto page = static_cast<std::uint8_t>(config.startPage & 7);
  bda::SetByte(memory, bda::kActivePage, page);
  bda::SetWord(memory, bda::kPageOffset,
               static_cast<std::uint16_t>(page * machine.display.mode.pageBytes));
  const auto base = TextCellAddress(memory, machine.display, 0, 0);
  const auto cells =
      static_cast<std::size_t>(machine.display.mode.columns * machine.display.mode.rows * 2);
  // At two bytes a cell, 80x25 takes at most 4000 bytes; a shorter list leaves the remaining cells
  // as they were.
  for (std::size_t i = 0; i < std::min(cells, config.startCells.size()); ++i) {
    WriteByte(memory, static_cast<std::uint32_t>(base + i), config.startCells[i]);
  }
  SetCursor(memory, machine.display, config.startCursor);
  StartTimer(memory, machine.timer, config.startSeconds);
}

KeyboardFunctions DetectKeyboardFunctions(const Memory& memory) {
  const auto model = ReadByte(memory, bda::kModelSegment, bda::kModelOffset);
  // Model bytes FDh and FFh fail here and get the original functions whatever the keyboard flag
  // says.
  const bool modelHasThem = model <= 0xFC || model == 0xFE;
  const bool keyboard = (bda::Byte(memory, bda::kKeyboardFlags3) & bda::kEnhancedKeyboardBit) != 0;
  return modelHasThem && keyboard ? KeyboardFunctions::Enhanced : KeyboardFunctions::Original;
}

}  // namespace pc
