/*
 * Keeps the ring of waiting key words in the virtual PC's own memory, with no copy held outside
 * it. Keys enter at the tail and leave at the head, and equal pointers mean empty. Reads look at
 * the front word first, which the original functions translate or skip, and then drop it if it is
 * to be removed.
 */
#include "platform/pc/keyboard.h"

#include "platform/pc/bios_data_area.h"

namespace pc {
namespace {

using namespace bda;

std::uint16_t Next(std::uint16_t pointer) {
  pointer = static_cast<std::uint16_t>(pointer + 2);
  return pointer >= kKeyboardBufferEnd ? kKeyboardBufferStart : pointer;
}

std::optional<std::uint16_t> Front(const Memory& memory) {
  const auto head = Word(memory, kKeyboardBufferHead);
  if (head == Word(memory, kKeyboardBufferTail)) return std::nullopt;
  return Word(memory, head);
}

// The buffer must not be empty, or the head would pass the tail and stale words would count as
// keys.
void DropFront(Memory& memory) {
  SetWord(memory, kKeyboardBufferHead, Next(Word(memory, kKeyboardBufferHead)));
}

// What the original functions make of a stored key word: keys of the 101-key keyboard that
// an 84-key keyboard lacks are skipped, the grey cursor keys read as the keypad's.
std::optional<std::uint16_t> ForOriginalFunctions(std::uint16_t word) {
  const auto scan = static_cast<std::uint8_t>(word >> 8);
  const auto character = static_cast<std::uint8_t>(word & 0xFF);
  // Tested before the scan code limit, which would drop these keys: E00Dh becomes 1C0Dh, while
  // F11's 8500h is skipped below.
  if (scan == 0xE0) {  // keypad Enter and keypad slash
    return static_cast<std::uint16_t>((character == 0x2F ? 0x3500 : 0x1C00) | character);
  }
  if (scan > 0x84) return std::nullopt;
  if (character == 0xE0 && scan != 0) return static_cast<std::uint16_t>(scan << 8);
  if (character == 0xF0 && scan != 0) return std::nullopt;
  return word;
}

}  // namespace

void ResetKeyboardBuffer(Memory& memory) {
  SetWord(memory, kKeyboardBufferStartPtr, kKeyboardBufferStart);
  SetWord(memory, kKeyboardBufferEndPtr, kKeyboardBufferEnd);
  SetWord(memory, kKeyboardBufferHead, kKeyboardBufferStart);
  SetWord(memory, kKeyboardBufferTail, kKeyboardBufferStart);
}

bool PushKey(Memory& memory, std::uint16_t keyWord) {
  const auto tail = Word(memory, kKeyboardBufferTail);
  const auto next = Next(tail);
  // One slot stays free, because a completely full ring would look empty.
  if (next == Word(memory, kKeyboardBufferHead)) return false;
  SetWord(memory, tail, keyWord);
  SetWord(memory, kKeyboardBufferTail, next);
  return true;
}

int KeysWaiting(const Memory& memory) {
  const int head = Word(memory, kKeyboardBufferHead);
  const int tail = Word(memory, kKeyboardBufferTail);
  const int size = kKeyboardBufferEnd - kKeyboardBufferStart;
  // Adding the size keeps the sum positive once the tail has wrapped: in 32 bytes, head 28 and
  // tail 4 give 8 bytes, 4 keys.
  return ((tail - head + size) % size) / 2;
}

// For the original functions even a check removes the keys they cannot see, so that a usable key
// behind them is found.
std::optional<std::uint16_t> CheckKey(Memory& memory, KeyboardFunctions functions) {
  while (const auto word = Front(memory)) {
    if (functions == KeyboardFunctions::Enhanced) return word;
    if (const auto translated = ForOriginalFunctions(*word)) return translated;
    DropFront(memory);
  }
  return std::nullopt;
}

std::optional<std::uint16_t> ReadKey(Memory& memory, KeyboardFunctions functions) {
  const auto word = CheckKey(memory, functions);
  if (word) DropFront(memory);
  return word;
}

void FlushKeyboard(Memory& memory) {
  SetWord(memory, kKeyboardBufferHead, Word(memory, kKeyboardBufferTail));
}

}  // namespace pc
