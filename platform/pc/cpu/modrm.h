// ModRM decoding: the register or memory operand an instruction names, and for memory the
// segment and 16-bit offset it addresses.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/pc/cpu/registers.h"

namespace pc {

// The segment of a segment-override prefix byte (26h ES, 2Eh CS, 36h SS, 3Eh DS), or nothing
// for any other byte.
std::optional<SegmentRegister> SegmentOverridePrefix(std::uint8_t byte);

struct ModRmFields {
  std::uint8_t mod{};  // bits 7-6: 3 names a register, 0-2 memory with 0, 8 or 16 displacement bits
  std::uint8_t reg{};  // bits 5-3: a register, or an opcode extension in the group opcodes
  std::uint8_t rm{};   // bits 2-0: a register when mod is 3, else the addressing form
};

struct EffectiveAddress {
  SegmentRegister segment{SegmentRegister::Ds};
  std::uint16_t offset{};
};

struct DecodedModRm {
  ModRmFields fields{};
  bool isRegister{};           // mod 3: the operand is register fields.rm
  EffectiveAddress address{};  // the memory operand when isRegister is false
  std::uint8_t length{};       // bytes used: the ModRM byte and its displacement
};

// Decodes the ModRM byte at bytes[0] and the displacement after it. Memory forms add BX or BP
// and SI or DI as the form selects, plus the displacement (8 bits sign-extended, or 16), all
// modulo 64 KiB. Forms based on BP address SS, the others DS, unless segmentOverride is given.
// mod 0 with rm 6 is a plain 16-bit offset in DS. Bytes past the end of the span read as zero.
DecodedModRm DecodeModRm(std::span<const std::uint8_t> bytes, const Registers& regs,
                         std::optional<SegmentRegister> segmentOverride);

}  // namespace pc
