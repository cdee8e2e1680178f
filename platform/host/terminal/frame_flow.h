// The flow of frames to the terminal: at most one frame in flight, the status request that
// follows a frame and its reply, the pace a slow terminal gets its frames at, and how often
// frames may go out. Pure state and arithmetic on times passed in (now_ns: wall time from
// any fixed origin); the frontend writes the bytes and reads the replies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/host/frame_budget.h"

namespace host::terminal {

// A frame waits this long at most for the terminal to take it: the virtual PC never
// stalls for more than a frame. What the terminal has not taken by then goes out later,
// a little at each chance, and no new frame is made until it has.
inline constexpr int kFrameWait_ms = 16;
// A frame whose rest the terminal takes nothing of for this long is given up (cut): the
// next frame cancels it and draws everything.
inline constexpr std::int64_t kFrameStall_ns = 1'000'000'000;
// The last frame, before the terminal is given back, may wait longer.
inline constexpr int kLastFrameWait_ms = 500;
// Flow control by the terminal's own word. A frame ends with a status request
// (terminal_queries.h: StatusRequest), and once the terminal has answered one, the next
// frame waits for the reply: what it has not read yet is at most a frame, rather than all
// that the kernel holds. A reply that takes longer than kStatusReplyWait_ns is waited for no
// more; a terminal that leaves kMostUnansweredRequests in a row unanswered, and has never
// answered, is asked no more.
inline constexpr std::int64_t kStatusReplyWait_ns = 1'000'000'000;
inline constexpr int kMostUnansweredRequests = 3;
// A terminal that took longer than this over its last frame is not given the last screen at
// the end: the key gives it back at once.
inline constexpr std::int64_t kSlowFrame_ns = 25'000'000;
// A terminal slow over its last frame of kPaceSampleBytes or more (a smaller one shows its
// round trip, not its pace) gets the next frames at a pace: at most kPaceMargin times what
// it read a second then, from kPaceAhead_ns before the frame began. What it has not read is
// then never much more than that, rather than all the kernel holds (several KiB a
// pseudo-terminal keeps beyond the reach of a flush). A paced frame that the terminal
// answers within kPaceAhead_ns of its end went slower than the terminal reads: the pace
// grows by kPaceGrowth, so a terminal that has sped up is followed within a few frames.
inline constexpr std::size_t kPaceSampleBytes = 4096;
inline constexpr double kPaceMargin = 1.1;
inline constexpr double kPaceGrowth = 1.1;
inline constexpr std::int64_t kPaceAhead_ns = 5'000'000;

// A frame's bytes on their way out.
struct FrameInFlight {
  std::string rest;              // what has not gone out yet
  std::int64_t progress_ns = 0;  // when the terminal last took some of it
  bool asks = false;             // `rest` ends with a status request
};

// The status requests that follow frames, and what became of them.
struct StatusFlow {
  bool outstanding = false;           // a request went out and its reply is not in
  std::int64_t asked_ns = 0;          // when it went out
  std::uint64_t replies = 0;          // the terminal's status replies counted then
  std::uint64_t sent = 0;             // requests gone out in all, given up on or not
  bool answering = false;             // the terminal has answered one: frames wait for the replies
  int unanswered = 0;                 // requests waited for in vain, in a row
  std::int64_t frameStart_ns = 0;     // when the frame before the request began to go out
  std::size_t frameBytes = 0;         // that frame's bytes, the request's included
  bool paced = false;                 // that frame goes out at the terminal's pace
  std::int64_t lastFrameRead_ns = 0;  // from its start to the reply, for the last one answered
  std::int64_t longestRoundTrip_ns = 0;  // from a request going out to its reply, the longest
  // The last frame of kPaceSampleBytes or more: its bytes over that time, and whether the
  // terminal took longer than kSlowFrame_ns over it.
  double readRate_Bps = 0;
  bool slowReader = false;
  // The terminal answers with a cursor report (TerminalQuirks::statusByCursorReport): the
  // cursor goes home before each request.
  bool homeFirst = false;
};

struct FrameFlow {
  FrameBudget budget{};                   // --fps, for cells and real pixels alike
  std::optional<FrameInFlight> inFlight;  // until it is all out
  StatusFlow status{};
};

// Whether the status request goes after the next frame: one at a time, and none to a
// terminal that has never answered the last few.
bool AskStatus(const StatusFlow& status);
// A new frame of `bytes` begins to go out at now_ns, with a status request after it when
// `ask` and AskStatus allow.
enum class StatusAsk { No, IfDue };
FrameInFlight BeginFrame(StatusFlow& status, std::string bytes, StatusAsk ask, std::int64_t now_ns);
// How many bytes of the frame may go out at now_ns: all of them, unless the frame goes at
// the terminal's pace. 0 counts as progress: waiting on the pace is no stall.
std::size_t BytesAllowed(const StatusFlow& status, FrameInFlight& frame, std::int64_t now_ns);
// `written` bytes of the frame went out at now_ns, the terminal having counted
// `statusReplies` replies so far: once the status request is out, its reply is awaited.
void BytesWent(StatusFlow& status, FrameInFlight& frame, std::size_t written,
               std::uint64_t statusReplies, std::int64_t now_ns);
// Whether a frame that the terminal took nothing more of now is given up, at now_ns.
bool Stalled(const FrameInFlight& frame, std::int64_t now_ns);

// The reply to the outstanding request came at now_ns (the terminal's count of status
// replies moved past StatusFlow::replies): the frame's read time, and the pace, learnt.
// Whether the reply is in (or none is awaited).
bool TakeStatusReply(StatusFlow& status, std::uint64_t statusReplies, std::int64_t now_ns);
// Whether the next frame waits for the terminal to read what went before: the reply is not
// in, the terminal answers such requests, and the request is not late. One waited for too
// long is given up.
bool WaitingForReply(StatusFlow& status, bool replyIn, std::int64_t now_ns);
// Whether the terminal took long over its last frame, as its reply showed.
bool Slow(const StatusFlow& status);
// Whether the terminal is behind on its frames at the end: one is still going out, or, once it
// answers, it has not read the last yet (`replyIn` false) or was slow over it.
bool BehindAtTheEnd(const FrameFlow& flow, bool replyIn);

// Whether a frame may go out at now_ns: the budget's rate at most.
bool FrameTimeAllows(const FrameFlow& flow, std::int64_t now_ns);
// A frame went out (whole or in part) at now_ns.
void FrameWentOut(FrameFlow& flow, std::int64_t now_ns);

}  // namespace host::terminal
