#include "platform/pc/cpu/modrm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pc {
namespace {

// Registers chosen so every base/index sum is distinct: BX 1000h, BP 2000h, SI 0300h, DI 0040h.
Registers AddressingRegisters() {
  Registers regs;
  regs.bx = 0x1000;
  regs.bp = 0x2000;
  regs.si = 0x0300;
  regs.di = 0x0040;
  regs.ax = 0xAAAA;  // never part of an address
  regs.sp = 0xBBBB;
  return regs;
}

// Decodes raw bytes as the core meets them: segment prefixes, then the ModRM byte (so a
// table row cannot start with a ModRM byte that is also a prefix, such as 36h).
DecodedModRm DecodeRaw(const std::vector<std::uint8_t>& raw) {
  std::span<const std::uint8_t> bytes(raw);
  std::optional<SegmentRegister> override;
  while (!bytes.empty()) {
    const auto prefix = SegmentOverridePrefix(bytes.front());
    if (!prefix) break;
    override = prefix;
    bytes = bytes.subspan(1);
  }
  return DecodeModRm(bytes, AddressingRegisters(), override);
}

struct MemoryFormCase {
  std::vector<std::uint8_t> bytes{};
  std::uint8_t reg{};
  SegmentRegister segment{};
  std::uint16_t offset{};
  std::uint8_t length{};  // without prefixes
};

using Seg = SegmentRegister;

TEST(DecodeModRm, MemoryFormsAddressAndDefaultSegment) {
  const MemoryFormCase cases[] = {
      // mod 00: no displacement, except rm 110 which is a direct 16-bit offset in DS.
      {{0x00}, 0, Seg::Ds, 0x1300, 1},              // [BX+SI]
      {{0x09}, 1, Seg::Ds, 0x1040, 1},              // [BX+DI]
      {{0x12}, 2, Seg::Ss, 0x2300, 1},              // [BP+SI]
      {{0x1B}, 3, Seg::Ss, 0x2040, 1},              // [BP+DI]
      {{0x24}, 4, Seg::Ds, 0x0300, 1},              // [SI]
      {{0x2D}, 5, Seg::Ds, 0x0040, 1},              // [DI]
      {{0x1E, 0x34, 0x12}, 3, Seg::Ds, 0x1234, 3},  // [1234h], not BP
      {{0x3F}, 7, Seg::Ds, 0x1000, 1},              // [BX]
      // mod 01: 8-bit displacement, sign-extended.
      {{0x40, 0x05}, 0, Seg::Ds, 0x1305, 2},  // [BX+SI+5]
      {{0x41, 0xFB}, 0, Seg::Ds, 0x103B, 2},  // [BX+DI-5]
      {{0x42, 0x7F}, 0, Seg::Ss, 0x237F, 2},  // [BP+SI+127]
      {{0x43, 0x80}, 0, Seg::Ss, 0x1FC0, 2},  // [BP+DI-128]
      {{0x44, 0xFF}, 0, Seg::Ds, 0x02FF, 2},  // [SI-1]
      {{0x45, 0x01}, 0, Seg::Ds, 0x0041, 2},  // [DI+1]
      {{0x5E, 0x12}, 3, Seg::Ss, 0x2012, 2},  // [BP+12h], as in MOV BX,[BP+12h]
      {{0x47, 0xF0}, 0, Seg::Ds, 0x0FF0, 2},  // [BX-10h]
      // mod 10: 16-bit displacement; sums wrap at 64 KiB.
      {{0x80, 0x00, 0x10}, 0, Seg::Ds, 0x2300, 3},  // [BX+SI+1000h]
      {{0x81, 0xFF, 0xFF}, 0, Seg::Ds, 0x103F, 3},  // [BX+DI+FFFFh]
      {{0x82, 0x34, 0x12}, 0, Seg::Ss, 0x3534, 3},  // [BP+SI+1234h]
      {{0x83, 0x00, 0xF0}, 0, Seg::Ss, 0x1040, 3},  // [BP+DI+F000h], wraps
      {{0x84, 0xCD, 0xAB}, 0, Seg::Ds, 0xAECD, 3},  // [SI+ABCDh]
      {{0xBD, 0x00, 0x00}, 7, Seg::Ds, 0x0040, 3},  // [DI+0]
      {{0x86, 0x00, 0xE0}, 0, Seg::Ss, 0x0000, 3},  // [BP+E000h], wraps
      {{0x87, 0x10, 0x00}, 0, Seg::Ds, 0x1010, 3},  // [BX+10h]
      // Segment prefixes replace the default segment, BP forms included; the last one counts.
      {{0x26, 0x46, 0x02}, 0, Seg::Es, 0x2002, 2},              // ES:[BP+2]
      {{0x2E, 0x07}, 0, Seg::Cs, 0x1000, 1},                    // CS:[BX]
      {{0x36, 0x07}, 0, Seg::Ss, 0x1000, 1},                    // SS:[BX]
      {{0x3E, 0x02}, 0, Seg::Ds, 0x2300, 1},                    // DS:[BP+SI]
      {{0x26, 0x2E, 0x06, 0x00, 0x80}, 0, Seg::Cs, 0x8000, 3},  // CS:[8000h]
  };
  for (const MemoryFormCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "first byte 0x" << std::hex << int{c.bytes[0]} << " size " << c.bytes.size());
    const DecodedModRm decoded = DecodeRaw(c.bytes);
    EXPECT_FALSE(decoded.isRegister);
    EXPECT_EQ(decoded.fields.reg, c.reg);
    EXPECT_EQ(decoded.address.segment, c.segment);
    EXPECT_EQ(decoded.address.offset, c.offset);
    EXPECT_EQ(decoded.length, c.length);
  }
}

TEST(DecodeModRm, RegisterFormsTakeNoDisplacement) {
  for (std::uint8_t rm = 0; rm < 8; ++rm) {
    const std::uint8_t modrm = static_cast<std::uint8_t>(0xC0 | (5 << 3) | rm);
    const std::vector<std::uint8_t> bytes = {modrm, 0x12, 0x34};
    const DecodedModRm decoded = DecodeRaw(bytes);
    EXPECT_TRUE(decoded.isRegister) << int{rm};
    EXPECT_EQ(decoded.fields.mod, 3);
    EXPECT_EQ(decoded.fields.reg, 5);
    EXPECT_EQ(decoded.fields.rm, rm);
    EXPECT_EQ(decoded.length, 1);
  }
}

TEST(DecodeModRm, OnlySegmentPrefixesAreRecognised) {
  EXPECT_EQ(SegmentOverridePrefix(0x26), Seg::Es);
  EXPECT_EQ(SegmentOverridePrefix(0x2E), Seg::Cs);
  EXPECT_EQ(SegmentOverridePrefix(0x36), Seg::Ss);
  EXPECT_EQ(SegmentOverridePrefix(0x3E), Seg::Ds);
  for (const int other : {0x06, 0x27, 0x2F, 0x8B, 0xF0, 0xF3}) {
    EXPECT_EQ(SegmentOverridePrefix(static_cast<std::uint8_t>(other)), std::nullopt) << other;
  }
}

TEST(DecodeModRm, ShortInputReadsMissingDisplacementAsZero) {
  const std::vector<std::uint8_t> truncated = {0x87, 0x10};  // [BX+disp16], high byte missing
  const DecodedModRm decoded = DecodeRaw(truncated);
  EXPECT_EQ(decoded.address.offset, 0x1010);
  EXPECT_EQ(decoded.length, 3);
  EXPECT_EQ(DecodeModRm({}, AddressingRegisters(), std::nullopt).address.offset, 0x1300);
}

}  // namespace
}  // namespace pc
