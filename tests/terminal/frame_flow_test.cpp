#include "platform/host/terminal/frame_flow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/terminal/talk/terminal_queries.h"

namespace host::terminal {
namespace {

constexpr std::int64_t kMs = 1'000'000;

// The flow's side of a terminal that reads what it is sent and answers status requests when
// told: frames go out whole at the times given, replies come at the times given.
struct Terminal {
  FrameFlow flow;
  std::uint64_t replies = 0;  // the status replies the terminal has sent

  // A frame of `size` bytes begins at now_ns and goes out whole at once; whether it asked.
  bool SendFrame(std::size_t size, std::int64_t now_ns) {
    FrameInFlight frame = BeginFrame(flow.status, std::string(size, 'x'), StatusAsk::IfDue, now_ns);
    const bool asked = frame.asks;
    BytesWent(flow.status, frame, frame.rest.size(), replies, now_ns);
    return asked;
  }
  void Answer() { ++replies; }
  // Whether the next frame waits at now_ns.
  bool Waits(std::int64_t now_ns) {
    return WaitingForReply(flow.status, TakeStatusReply(flow.status, replies, now_ns), now_ns);
  }
};

// Once the terminal has answered a status request, a frame waits for the reply to the last,
// at most kStatusReplyWait_ns; one that never answers is not waited for, and is asked no more
// after a few.
TEST(FrameFlow, FramesWaitForTheReplyOnceTheTerminalAnswers) {
  Terminal terminal;
  std::int64_t t = 0;
  for (int request = 0; request < kMostUnansweredRequests; ++request) {
    EXPECT_TRUE(terminal.SendFrame(100, t)) << request;
    EXPECT_FALSE(terminal.Waits(t + kMs)) << "no reply has ever come: the frame goes out";
    EXPECT_TRUE(terminal.flow.status.outstanding);
    t += kStatusReplyWait_ns;
    EXPECT_FALSE(terminal.Waits(t));
    EXPECT_FALSE(terminal.flow.status.outstanding) << "given up";
  }
  EXPECT_FALSE(terminal.SendFrame(100, t)) << "asked no more";

  Terminal answering;
  answering.SendFrame(100, 0);
  answering.Answer();
  EXPECT_FALSE(answering.Waits(2 * kMs));
  EXPECT_TRUE(answering.flow.status.answering);
  ASSERT_TRUE(answering.SendFrame(100, 10 * kMs));
  EXPECT_TRUE(answering.Waits(11 * kMs)) << "the reply to the last frame is not in";
  EXPECT_TRUE(answering.Waits(10 * kMs + kStatusReplyWait_ns - 1));
  EXPECT_FALSE(answering.Waits(10 * kMs + kStatusReplyWait_ns)) << "waited for no more";
  EXPECT_EQ(answering.flow.status.unanswered, 1);
  EXPECT_TRUE(answering.SendFrame(100, 2 * kStatusReplyWait_ns))
      << "an answering terminal is asked";
  answering.Answer();
  EXPECT_FALSE(answering.Waits(2 * kStatusReplyWait_ns + kMs));
  EXPECT_EQ(answering.flow.status.unanswered, 0);
}

// A terminal that took long over a frame of some size gets the next one at its own pace: at
// first what it reads in kPaceAhead_ns, the rest as time goes by. One that reads a paced
// frame as soon as it is out gets a faster pace.
TEST(FrameFlow, ASlowTerminalGetsItsFramesAtItsOwnPace) {
  Terminal terminal;
  const std::size_t size = 2 * kPaceSampleBytes;
  terminal.SendFrame(size - StatusRequest().size(), 0);
  terminal.Answer();
  EXPECT_FALSE(terminal.Waits(100 * kMs));  // it took 100 ms over the frame
  const StatusFlow& status = terminal.flow.status;
  EXPECT_TRUE(Slow(status));
  EXPECT_DOUBLE_EQ(status.readRate_Bps, static_cast<double>(size) * 10);

  const std::int64_t begin = 200 * kMs;
  FrameInFlight frame =
      BeginFrame(terminal.flow.status, std::string(size - StatusRequest().size(), 'x'),
                 StatusAsk::IfDue, begin);
  ASSERT_TRUE(status.paced);
  // 1.1 times the rate, from kPaceAhead_ns before the start.
  const auto allowedAt = [&](std::int64_t since_ns) {
    return static_cast<std::size_t>(kPaceMargin * status.readRate_Bps *
                                    static_cast<double>(since_ns + kPaceAhead_ns) * 1e-9);
  };
  std::size_t most = BytesAllowed(status, frame, begin);
  EXPECT_EQ(most, allowedAt(0));
  BytesWent(terminal.flow.status, frame, most, terminal.replies, begin);
  EXPECT_EQ(BytesAllowed(status, frame, begin + kMs), allowedAt(kMs) - most);
  EXPECT_EQ(BytesAllowed(status, frame, begin), 0U);
  EXPECT_EQ(frame.progress_ns, begin) << "waiting on the pace is no stall";
  const std::int64_t end = begin + 100 * kMs;
  EXPECT_EQ(BytesAllowed(status, frame, end), frame.rest.size()) << "all of it in the end";
  BytesWent(terminal.flow.status, frame, frame.rest.size(), terminal.replies, end);
  ASSERT_TRUE(status.outstanding);

  const double rate = status.readRate_Bps;
  terminal.Answer();
  EXPECT_FALSE(terminal.Waits(end + kMs));  // read as soon as it was out
  EXPECT_DOUBLE_EQ(status.readRate_Bps, kPaceGrowth * rate);

  // A small frame shows the round trip, not the pace; a quick terminal is not slow.
  Terminal quick;
  quick.SendFrame(100, 0);
  quick.Answer();
  quick.Waits(2 * kSlowFrame_ns);
  EXPECT_TRUE(Slow(quick.flow.status));
  EXPECT_FALSE(quick.flow.status.slowReader);
  EXPECT_FALSE(
      BeginFrame(quick.flow.status, "x", StatusAsk::IfDue, kStatusReplyWait_ns).rest.empty());
  EXPECT_FALSE(quick.flow.status.paced);
  quick.SendFrame(100, 10 * kStatusReplyWait_ns);
  quick.Answer();
  quick.Waits(10 * kStatusReplyWait_ns + kMs);
  EXPECT_FALSE(Slow(quick.flow.status));
}

// At the end only a terminal that read its last frame, and quickly, gets the last screen.
TEST(FrameFlow, AtTheEndATerminalBehindOrSlowIsGivenBackAtOnce) {
  for (const std::int64_t took : {std::int64_t{0}, 2 * kSlowFrame_ns}) {
    Terminal terminal;
    terminal.SendFrame(100, 0);
    terminal.Answer();
    terminal.Waits(took);
    terminal.SendFrame(100, 100 * kMs);
    EXPECT_TRUE(BehindAtTheEnd(terminal.flow, false)) << "the last not read";
    terminal.Answer();
    const bool in = TakeStatusReply(terminal.flow.status, terminal.replies, 100 * kMs + took);
    EXPECT_EQ(BehindAtTheEnd(terminal.flow, in), took > 0) << took;
  }
  FrameFlow never;  // a terminal that never answered is not waited for
  EXPECT_FALSE(BehindAtTheEnd(never, false));
  never.inFlight = FrameInFlight{"rest", 0, false};
  EXPECT_TRUE(BehindAtTheEnd(never, true)) << "a frame still going out";
}

// The last frame asks nothing; a frame the terminal stops taking stalls after kFrameStall_ns
// from the last byte it took.
TEST(FrameFlow, TheLastFrameAsksNothingAndAFrameNotTakenStalls) {
  FrameFlow flow;
  FrameInFlight frame = BeginFrame(flow.status, "abcdef", StatusAsk::No, 0);
  EXPECT_EQ(frame.rest, "abcdef");
  EXPECT_FALSE(frame.asks);
  BytesWent(flow.status, frame, 2, 0, 10 * kMs);
  EXPECT_EQ(frame.rest, "cdef");
  EXPECT_FALSE(Stalled(frame, 10 * kMs + kFrameStall_ns - 1));
  EXPECT_TRUE(Stalled(frame, 10 * kMs + kFrameStall_ns));
  BytesWent(flow.status, frame, 0, 0, 20 * kMs);
  EXPECT_TRUE(Stalled(frame, 10 * kMs + kFrameStall_ns)) << "nothing taken is no progress";
  BytesWent(flow.status, frame, 4, 0, 30 * kMs);
  EXPECT_TRUE(frame.rest.empty());
  EXPECT_FALSE(flow.status.outstanding);
}

// However often a frame is offered, as fast as the loop runs or at the host's 60 frame
// times a second: the budget's rate at most, and at the host's times no fewer.
TEST(FrameFlow, NoMoreFramesASecondThanItsRate) {
  for (const int rate : {60, kDefaultFramesPerSecond, 24}) {
    for (const std::int64_t offerEvery : {kMs / 2, 1'000 * kMs / 60}) {
      SCOPED_TRACE(std::to_string(rate) + " a second, offered every " + std::to_string(offerEvery) +
                   " ns");
      FrameFlow flow;
      flow.budget = MakeFrameBudget(rate);
      std::vector<std::int64_t> frames;
      for (std::int64_t t = 0; t < 2000 * kMs; t += offerEvery) {
        if (!FrameTimeAllows(flow, t)) continue;
        FrameWentOut(flow, t);
        frames.push_back(t);
      }
      const auto expected = static_cast<std::size_t>(2 * rate);
      EXPECT_LE(frames.size(), expected + 1);
      EXPECT_GE(frames.size(), expected - 1);
      for (std::size_t i = 1; i < frames.size(); ++i) {
        EXPECT_GE(frames[i] - frames[i - 1], FrameMinimumGap_ns(flow.budget));
      }
    }
  }
}

}  // namespace
}  // namespace host::terminal
