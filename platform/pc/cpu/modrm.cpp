/*
 * Turns the bytes after an opcode into a register choice or a segment and offset. DecodeModRm
 * splits the first byte into fields, takes the base registers and default segment from BaseOf,
 * adds the displacement and finally applies any segment override. It reads registers but not
 * memory, and its length tells how many bytes the operand took up.
 */
#include "platform/pc/cpu/modrm.h"

namespace pc {
namespace {

// Reading zero past the end lets the decoder fetch both displacement bytes before it knows whether
// the form uses them.
std::uint8_t ByteAt(std::span<const std::uint8_t> bytes, std::size_t index) {
  return index < bytes.size() ? bytes[index] : std::uint8_t{0};
}

struct AddressBase {
  std::uint16_t offset{};
  SegmentRegister segment{SegmentRegister::Ds};
};

// The register part of memory form rm; rm 6 is BP here, the caller handles the direct form.
AddressBase BaseOf(std::uint8_t rm, const Registers& regs) {
  switch (rm & 7) {
    case 0:
      // The cast drops the carry, so BX 0xFFFF plus SI 2 gives offset 1.
      return {static_cast<std::uint16_t>(regs.bx + regs.si), SegmentRegister::Ds};
    case 1:
      return {static_cast<std::uint16_t>(regs.bx + regs.di), SegmentRegister::Ds};
    case 2:
      return {static_cast<std::uint16_t>(regs.bp + regs.si), SegmentRegister::Ss};
    case 3:
      return {static_cast<std::uint16_t>(regs.bp + regs.di), SegmentRegister::Ss};
    case 4:
      return {regs.si, SegmentRegister::Ds};
    case 5:
      return {regs.di, SegmentRegister::Ds};
    case 6:
      return {regs.bp, SegmentRegister::Ss};
    default:
      return {regs.bx, SegmentRegister::Ds};
  }
}

}  // namespace

std::optional<SegmentRegister> SegmentOverridePrefix(std::uint8_t byte) {
  switch (byte) {
    case 0x26:
      return SegmentRegister::Es;
    case 0x2E:
      return SegmentRegister::Cs;
    case 0x36:
      return SegmentRegister::Ss;
    case 0x3E:
      return SegmentRegister::Ds;
    default:
      return std::nullopt;
  }
}

DecodedModRm DecodeModRm(std::span<const std::uint8_t> bytes, const Registers& regs,
                         std::optional<SegmentRegister> segmentOverride) {
  const std::uint8_t modrm = ByteAt(bytes, 0);
  DecodedModRm decoded;
  // For example 0x46 splits into mod 1, reg 0, rm 6, which is BP plus an 8-bit displacement; a
  // following 0xFE makes it BP - 2, with length 2.
  decoded.fields = {static_cast<std::uint8_t>(modrm >> 6),
                    static_cast<std::uint8_t>((modrm >> 3) & 7),
                    static_cast<std::uint8_t>(modrm & 7)};
  decoded.length = 1;
  if (decoded.fields.mod == 3) {
    decoded.isRegister = true;
    return decoded;
  }

  const auto disp16 = static_cast<std::uint16_t>(ByteAt(bytes, 1) | (ByteAt(bytes, 2) << 8));
  AddressBase base;
  // This must be tested before BaseOf, which would answer BP and SS for rm 6.
  if (decoded.fields.mod == 0 && decoded.fields.rm == 6) {
    base = {disp16, SegmentRegister::Ds};
    decoded.length = 3;
  } else {
    base = BaseOf(decoded.fields.rm, regs);
    if (decoded.fields.mod == 1) {
      // The signed type extends the sign, so displacements 0x80 to 0xFF move the offset down.
      const auto disp8 = static_cast<std::int8_t>(ByteAt(bytes, 1));
      base.offset = static_cast<std::uint16_t>(base.offset + disp8);
      decoded.length = 2;
    } else if (decoded.fields.mod == 2) {
      base.offset = static_cast<std::uint16_t>(base.offset + disp16);
      decoded.length = 3;
    }
  }
  // An override replaces just the segment; the offset is the same either way.
  decoded.address = {segmentOverride.value_or(base.segment), base.offset};
  return decoded;
}

}  // namespace pc
