// The x86 core running arbitrary code: never a crash or a sanitizer report, the instruction
// limit kept exactly, and an opcode the core does not implement leaves the registers and
// every byte of memory as they were before it.
//
// The first 28 bytes of the input are the registers (AX BX CX DX SI DI BP SP CS DS ES SS
// IP FLAGS, low byte first); the rest, repeated, fills all of memory, so the code at CS:IP
// and every operand come from it. The core runs twice from that state: as a far call with
// an instruction limit from the input's last byte, and one instruction at a time, stepping over
// each unknown opcode. Memory is compared by running again from the start to the instruction just
// before an unknown opcode.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/pc/cpu/execute.h"
#include "platform/pc/cpu/far_call.h"
#include "platform/pc/cpu/modrm.h"
#include "platform/pc/memory.h"

namespace {

constexpr std::size_t kRegisterBytes = 28;
constexpr int kSteps = 2000;
constexpr std::uint64_t kMostCallInstructions = 4000;
// Unknown opcodes of the stepping run whose memory is compared (each costs a copy of it).
constexpr std::size_t kMemoryChecks = 4;

struct Core {
  pc::Memory memory{};
  pc::Registers regs{};
};

void Start(Core& core, const std::uint8_t* data, std::size_t size) {
  std::uint16_t words[kRegisterBytes / 2];
  for (std::size_t i = 0; i < std::size(words); ++i) {
    words[i] = static_cast<std::uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  core.regs = {words[0], words[1], words[2], words[3],  words[4],  words[5],  words[6],
               words[7], words[8], words[9], words[10], words[11], words[12], words[13]};
  const std::uint8_t* pattern = data + kRegisterBytes;
  const std::size_t length = size - kRegisterBytes;
  if (length == 0) {
    std::fill_n(core.memory.bytes.get(), pc::kMemoryBytes, std::uint8_t{0});
    return;
  }
  for (std::uint32_t at = 0; at < pc::kMemoryBytes; at += static_cast<std::uint32_t>(length)) {
    std::memcpy(core.memory.bytes.get() + at, pattern,
                std::min<std::size_t>(length, pc::kMemoryBytes - at));
  }
}

bool SameRegisters(const pc::Registers& a, const pc::Registers& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameMemory(const pc::Memory& a, const pc::Memory& b) {
  return std::memcmp(a.bytes.get(), b.bytes.get(), pc::kMemoryBytes) == 0;
}

// The opcode at CS:IP after up to kMaxSegmentPrefixes prefixes (else the last prefix byte).
std::uint8_t OpcodeAt(const Core& core) {
  std::uint16_t ip = core.regs.ip;
  std::uint8_t byte = pc::ReadByte(core.memory, core.regs.cs, ip);
  for (int prefixes = 0; pc::SegmentOverridePrefix(byte) && prefixes < pc::kMaxSegmentPrefixes;
       ++prefixes) {
    ip = static_cast<std::uint16_t>(ip + 1);
    byte = pc::ReadByte(core.memory, core.regs.cs, ip);
  }
  return byte;
}

void CheckFarCall(const std::uint8_t* data, std::size_t size, Core& core, Core& replay) {
  const std::uint64_t limit = data[size - 1] * kMostCallInstructions / 255;
  Start(core, data, size);
  const std::uint16_t entrySegment = core.regs.cs;
  const std::uint16_t entryOffset = core.regs.ip;
  core.regs.cs = static_cast<std::uint16_t>(~entrySegment);  // the return address
  const pc::FarCallResult result =
      pc::CallFar(core.memory, core.regs, entrySegment, entryOffset, {}, limit);
  fuzz::Check(result.cs == core.regs.cs && result.ip == core.regs.ip, "stop reported at CS:IP");
  switch (result.stop) {
    case pc::CpuStop::Returned:
      fuzz::Check(result.instructions <= limit, "returned within the limit");
      return;
    case pc::CpuStop::InstructionLimit:
      fuzz::Check(result.instructions == limit, "stopped at the limit exactly");
      return;
    case pc::CpuStop::UnknownOpcode:
      break;
  }
  fuzz::Check(result.instructions < limit, "an unknown opcode within the limit");
  fuzz::Check(result.opcode == OpcodeAt(core), "the unknown opcode is the one at CS:IP");
  // The same call stopped just before that instruction: the state must be the same.
  Start(replay, data, size);
  replay.regs.cs = static_cast<std::uint16_t>(~entrySegment);
  const pc::FarCallResult before =
      pc::CallFar(replay.memory, replay.regs, entrySegment, entryOffset, {}, result.instructions);
  fuzz::Check(before.stop == pc::CpuStop::InstructionLimit, "the replay stops at its limit");
  fuzz::Check(SameRegisters(core.regs, replay.regs), "an unknown opcode changed registers");
  fuzz::Check(SameMemory(core.memory, replay.memory), "an unknown opcode changed memory");
}

// Steps kSteps times from the start, over each unknown opcode by one byte; at the steps in
// `compareAt` (unknown opcodes of an earlier run) the memory is compared across the step.
std::vector<int> Step(const std::uint8_t* data, std::size_t size, Core& core, Core& copy,
                      const std::vector<int>& compareAt) {
  Start(core, data, size);
  std::vector<int> unknown;
  for (int step = 0; step < kSteps; ++step) {
    const bool compare = std::find(compareAt.begin(), compareAt.end(), step) != compareAt.end();
    if (compare) std::memcpy(copy.memory.bytes.get(), core.memory.bytes.get(), pc::kMemoryBytes);
    const pc::Registers before = core.regs;
    const pc::StepOutcome outcome = pc::ExecuteInstruction(core.memory, core.regs);
    if (outcome.result == pc::StepResult::Executed) {
      fuzz::Check(!compare, "a replay ran differently");
      continue;
    }
    fuzz::Check(SameRegisters(core.regs, before), "an unknown opcode changed registers");
    fuzz::Check(outcome.opcode == OpcodeAt(core), "the unknown opcode is the one at CS:IP");
    if (compare)
      fuzz::Check(SameMemory(core.memory, copy.memory), "an unknown opcode changed memory");
    unknown.push_back(step);
    core.regs.ip = static_cast<std::uint16_t>(core.regs.ip + 1);
  }
  return unknown;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kRegisterBytes) return -1;
  static Core core;
  static Core other;
  CheckFarCall(data, size, core, other);
  std::vector<int> unknown = Step(data, size, core, other, {});
  // The first unknown opcodes of the run and the last.
  std::vector<int> chosen = unknown;
  if (chosen.size() > kMemoryChecks) {
    chosen = {unknown[0], unknown[1], unknown[unknown.size() - 2], unknown.back()};
  }
  if (!chosen.empty()) Step(data, size, core, other, chosen);
  return 0;
}
