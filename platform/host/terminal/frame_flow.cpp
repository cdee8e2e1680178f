/*
 * Carries a frame from its making to the terminal's reply. BeginFrame queues the bytes,
 * BytesAllowed and BytesWent take turns until none are left, then TakeStatusReply turns the
 * reply's arrival into a read rate for later frames, while WaitingForReply holds the next frame
 * back or gives a late request up. StatusFlow carries the request and the learnt rate from one
 * frame to the next.
 */
#include "platform/host/terminal/frame_flow.h"

#include <algorithm>

#include "platform/host/terminal/talk/terminal_queries.h"

namespace host::terminal {

bool AskStatus(const StatusFlow& status) {
  return !status.outstanding && (status.answering || status.unanswered < kMostUnansweredRequests);
}

FrameInFlight BeginFrame(StatusFlow& status, std::string bytes, StatusAsk ask,
                         std::int64_t now_ns) {
  FrameInFlight frame;
  frame.rest = std::move(bytes);
  if (ask == StatusAsk::IfDue && AskStatus(status)) {
    frame.rest += StatusRequest(status.homeFirst);
    frame.asks = true;
    status.frameStart_ns = now_ns;
    // Counted with the request added, since the reply shows that those bytes were read too.
    status.frameBytes = frame.rest.size();
    status.paced = status.slowReader;  // set only by a reply, with the rate it showed
  }
  return frame;
}

std::size_t BytesAllowed(const StatusFlow& status, FrameInFlight& frame, std::int64_t now_ns) {
  if (!frame.asks || !status.paced) return frame.rest.size();
  // A slow terminal is given its frame no faster than it reads.
  const std::size_t sent = status.frameBytes - frame.rest.size();
  // At a read rate of 100,000 bytes a second, 550 bytes may go at once (1.1 times 5 ms' worth) and
  // 1,650 in all after 10 ms, less what was sent.
  const double elapsed_s =
      static_cast<double>(now_ns - status.frameStart_ns + kPaceAhead_ns) * 1e-9;
  const double allowed = kPaceMargin * status.readRate_Bps * elapsed_s;
  const std::size_t most =
      allowed > static_cast<double>(sent) ? static_cast<std::size_t>(allowed) - sent : 0;
  if (most == 0) frame.progress_ns = now_ns;
  return std::min(most, frame.rest.size());
}

void BytesWent(StatusFlow& status, FrameInFlight& frame, std::size_t written,
               std::uint64_t statusReplies, std::int64_t now_ns) {
  frame.rest.erase(0, written);
  if (written > 0) frame.progress_ns = now_ns;
  if (frame.asks && frame.rest.empty()) {
    status.outstanding = true;
    status.asked_ns = now_ns;
    status.replies = statusReplies;
    ++status.sent;
    // Cleared so that a further call with nothing left does not count the request twice.
    frame.asks = false;
  }
}

bool Stalled(const FrameInFlight& frame, std::int64_t now_ns) {
  return now_ns - frame.progress_ns >= kFrameStall_ns;
}

bool TakeStatusReply(StatusFlow& status, std::uint64_t statusReplies, std::int64_t now_ns) {
  if (!status.outstanding) return true;
  if (statusReplies == status.replies) return false;
  status.outstanding = false;
  status.answering = true;
  status.unanswered = 0;
  // At least 1, as the rate below divides by it.
  status.lastFrameRead_ns = std::max<std::int64_t>(1, now_ns - status.frameStart_ns);
  status.longestRoundTrip_ns = std::max(status.longestRoundTrip_ns, now_ns - status.asked_ns);
  // Only a frame of some size shows the terminal's pace; a small one, its round trip.
  if (status.frameBytes >= kPaceSampleBytes) {
    const double rate =
        static_cast<double>(status.frameBytes) * 1e9 / static_cast<double>(status.lastFrameRead_ns);
    // A paced frame read as soon as it was all out went slower than the terminal could
    // read: the pace grows.
    const bool keptUp = status.paced && now_ns - status.asked_ns < kPaceAhead_ns;
    // The pace itself held such a frame back, so its rate may understate the terminal: the old
    // rate grows by a tenth at least. Otherwise the measured rate replaces it, even when lower.
    status.readRate_Bps = keptUp ? std::max(rate, kPaceGrowth * status.readRate_Bps) : rate;
    // 8,192 bytes read in 40 ms give 204,800 bytes a second and a slow reader.
    status.slowReader = status.lastFrameRead_ns > kSlowFrame_ns;
  }
  return true;
}

bool WaitingForReply(StatusFlow& status, bool replyIn, std::int64_t now_ns) {
  if (replyIn) return false;
  // A terminal that has never answered holds no frame up, yet its request stays outstanding until
  // the wait is over, which keeps AskStatus from allowing another.
  if (now_ns - status.asked_ns < kStatusReplyWait_ns) return status.answering;
  status.outstanding = false;
  ++status.unanswered;
  return false;
}

bool Slow(const StatusFlow& status) {
  // Judges the last answered frame whatever its size, unlike slowReader, which small frames leave
  // as it was.
  return status.answering && status.lastFrameRead_ns > kSlowFrame_ns;
}

bool BehindAtTheEnd(const FrameFlow& flow, bool replyIn) {
  return flow.inFlight.has_value() || (flow.status.answering && (!replyIn || Slow(flow.status)));
}

bool FrameTimeAllows(const FrameFlow& flow, std::int64_t now_ns) {
  return FrameAllowed(flow.budget, now_ns);
}

void FrameWentOut(FrameFlow& flow, std::int64_t now_ns) {
  CountFrame(flow.budget, now_ns);
}

}  // namespace host::terminal
