/*
 * Runs a far routine on the emulated CPU and turns a run that does not return into a traced error.
 * Registers are built afresh for each call, but memory is the session's own, so the routine's
 * writes outlast it, even when the call fails. Time is charged before the arguments are checked.
 */
#include "platform/machine_code.h"

#include <span>

#include "platform/host/number_text.h"
#include "platform/pc/cpu/far_call.h"
#include "platform/pc/program_memory.h"
#include "platform/session.h"

using platform::Session;
using platform::TheSession;

namespace {

// What stopped a call that did not return, for the trace.
void TraceStop(Session& session, const pc::FarCallResult& result) {
  // The caller has ruled out a normal return, so whatever is not an unknown opcode is reported as
  // the limit.
  const char* stop = result.stop == pc::CpuStop::UnknownOpcode ? "unknown-opcode" : "limit";
  const std::string fields = ",\"stop\":\"" + std::string(stop) + "\",\"at\":\"" +
                             host::HexDigits(result.cs, 4) + ":" + host::HexDigits(result.ip, 4) +
                             "\",\"opcode\":\"" + host::HexDigits(result.opcode, 2) +
                             "\",\"instructions\":" + std::to_string(result.instructions);
  platform::TraceEvent(session, "machine-code", fields);
}

}  // namespace

void CallAbsolute(std::initializer_list<std::uint16_t> nearAddresses, const CallSite& site) {
  Session& session = TheSession();
  host::Spend(session.host, session.machine);
  // This must come before back(), which is undefined on an empty span.
  if (nearAddresses.size() == 0) RaiseError(IllegalFunctionCall, site);
  pc::Memory& memory = session.machine.memory;
  const std::span<const std::uint16_t> addresses(nearAddresses.begin(), nearAddresses.size());
  // With addresses {a, b, c}, the word at c is the entry offset, and a and b are passed.
  const std::uint16_t entry = pc::ReadWord(memory, pc::kProgramDataSegment, addresses.back());

  pc::Registers regs;
  regs.cs = pc::kProgramCodeSegment;
  regs.ip = pc::kProgramReturnOffset;
  regs.ds = pc::kProgramDataSegment;
  regs.es = pc::kProgramDataSegment;
  regs.ss = pc::kProgramDataSegment;
  regs.sp = pc::kStackTop;
  const pc::FarCallResult result =
      pc::CallFar(memory, regs, session.segment, entry, addresses.first(addresses.size() - 1),
                  kMachineCodeLimit);
  // The routine may have written anywhere, the text pages included.
  ++session.machine.display.changes;
  // Tested after the change count is raised, since a routine stopped midway may already have
  // written to the screen.
  if (result.stop != pc::CpuStop::Returned) {
    TraceStop(session, result);
    RaiseError(IllegalFunctionCall, site);
  }
}
