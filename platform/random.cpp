// The random-number service's seeding; the draw is inline (random.h).
#include "platform/random.h"

#include <cstdio>
#include <cstring>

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
  char fields[64];
  std::snprintf(fields, sizeof fields, ",\"seed\":%.17g", seed);
  platform::TraceEvent(session, "seed", fields);
}
