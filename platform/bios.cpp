// The BIOS data area service.
#include "platform/bios.h"

#include "platform/pc/bios_data_area.h"
#include "platform/session.h"

using platform::Session;
using platform::TheSession;

namespace {

// The low byte of the BIOS tick count, as the program addresses it from segment 0000h.
constexpr std::uint16_t kTickByte = 0x0400 + pc::bda::kTimerTicks;

}  // namespace

std::uint8_t ReadBiosByte(const std::uint16_t& offset, const CallSite& site) {
  (void)site;
  Session& session = TheSession();
  host::Sync(session.host, session.machine);
  if (session.probingTickReads && offset == kTickByte) {
    throw platform::TickRead{session.machine.timer.now_ns};
  }
  platform::SelectSegment(session, 0x0000);
  return platform::ReadThroughSegment(session, offset);
}
