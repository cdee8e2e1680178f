// The random-number service's seeding; the draw is inline (random.h).
#include "platform/random.h"

#include <cstring>

#include "platform/host/number_text.h"
#include "platform/session.h"

using platform::Session;
using platform::TheSession;

void SeedRandom(const double& seed, const CallSite& site) {
  (void)site;
  Session& session = TheSession();
  host::Spend(session.host, session.machine);
  std::uint64_t bits = 0;  // the double's bits, as std::bit_cast gives them
  std::memcpy(&bits, &seed, sizeof bits);
  const auto k = static_cast<std::uint32_t>(((bits >> 32) ^ (bits >> 48)) & 0xFFFF);
  session.randomState = (session.randomState & 0xFF) | (k << 8);
  platform::TraceEvent(session, "seed", ",\"seed\":" + host::SeventeenDigits(seed));
}
