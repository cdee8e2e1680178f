/*
 * Appends one JSON line per event to a descriptor, and lets a signal handler add the closing line
 * itself. The open descriptor lives twice: in the TraceFile that owns it, and in gOpenFd, which
 * the handler reads beside the last stamp and the exit flag. Opening sets those globals, each
 * event written updates them, and a failed write or a close withdraws the descriptor from the
 * handler. Normal code touches them only under SignalsHeld, so the handler finds them in step with
 * the file.
 */
#include "platform/host/outputs/trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/host/number_text.h"
#include "platform/host/outputs/output_path.h"
#include "platform/host/outputs/write_all.h"
#include "platform/host/signal_names.h"
#include "platform/host/signals_held.h"

namespace host {
namespace {

std::string CannotWriteTrace(const std::string& path, int error) {
  return CannotWrite("--trace", path, error);
}

// The open trace as a signal handler sees it: its descriptor, the last event's stamp, and
// whether the exit event is written. Changed with signals held back only.
volatile std::sig_atomic_t gOpenFd = -1;
TraceStamp gLast{};
volatile std::sig_atomic_t gExitWritten = 0;

}  // namespace

// The globals need no update here: they hold the descriptor's number, not the object's address,
// and the number stays the same.
TraceFile::TraceFile(TraceFile&& other) noexcept
    : fd(other.fd), path(std::move(other.path)), error(other.error) {
  other.fd = -1;
}

TraceFile& TraceFile::operator=(TraceFile&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed before its number is overwritten; the test above keeps
    // a self-move from closing its own file.
    CloseTrace(*this);
    fd = other.fd;
    path = std::move(other.path);
    error = other.error;
    other.fd = -1;
  }
  return *this;
}

TraceFile::~TraceFile() {
  CloseTrace(*this);
}

bool OpenTrace(TraceFile& trace, const std::string& path, std::string& error) {
  trace.path = path;
  trace.error = 0;
  const int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = CannotWriteTrace(path, errno);
    return false;
  }
  // Non-blocking only to open it: the run's writes wait for a slow reader.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  trace.fd = fd;
  // Held to the end of the function, so a handler can't pair the new descriptor with an earlier
  // trace's stamp or exit flag.
  const SignalsHeld held;
  gOpenFd = fd;
  gLast = {};
  gExitWritten = 0;
  return true;
}

void TraceEvent(TraceFile& trace, const TraceStamp& stamp, std::string_view event,
                std::string_view fields) {
  if (trace.fd < 0 || trace.error != 0) return;
  const auto seconds = stamp.now_ns / 1'000'000'000;
  const auto fraction = stamp.now_ns % 1'000'000'000;
  std::string line = "{\"t\":" + Decimal(seconds) + "." + Decimal(fraction, 9) + ",\"event\":\"";
  line.append(event);
  line += "\",\"random\":\"" + HexDigits(stamp.random, 6) +
          "\",\"polls\":" + std::to_string(stamp.polls);
  line.append(fields);
  line += "}\n";
  // The line and what a handler needs to end the trace change together.
  const SignalsHeld held;
  if (const int error = WriteAll(trace.fd, line); error != 0) {
    trace.error = error;
    // trace.fd stays open, so CloseTrace still has it to close.
    gOpenFd = -1;  // nothing is written after a failure
    return;
  }
  gLast = stamp;
  if (event == "exit") gExitWritten = 1;
}

void CloseTrace(TraceFile& trace) {
  if (trace.fd < 0) return;
  {
    const SignalsHeld held;
    // Withdrawn before close(), since the system may give the freed number to another file, which
    // a handler would then write into.
    if (gOpenFd == trace.fd) gOpenFd = -1;
  }
  const bool closed = close(trace.fd) == 0;
  // An earlier write error is kept in preference to the one from close.
  if (trace.error == 0 && !closed) trace.error = errno != 0 ? errno : EIO;
  trace.fd = -1;
}

// Builds the line in a stack array, without std::string, because allocating is not allowed in a
// signal handler.
void EndTraceNow(int signalNumber) {
  if (gOpenFd < 0 || gExitWritten != 0) return;
  char line[256];
  std::size_t length = 0;
  const auto text = [&](const char* part) {
    while (*part != '\0' && length < sizeof line)
      line[length++] = *part++;
  };
  // Digits come out lowest first, are padded with zeros to the asked width, then copied in
  // reverse: 5 with 9 digits gives 000000005.
  const auto number = [&](std::uint64_t value, unsigned base, int digits) {
    char reversed[24];
    int count = 0;
    do {
      reversed[count++] = "0123456789ABCDEF"[value % base];
      value /= base;
    } while (value != 0 && count < 24);
    while (count < digits && count < 24)
      reversed[count++] = '0';
    while (count > 0 && length < sizeof line)
      line[length++] = reversed[--count];
  };
  const std::int64_t now = gLast.now_ns;
  text("{\"t\":");
  if (now < 0) text("-");
  // Negated as unsigned, so that even the least int64 has a magnitude without overflow.
  const std::uint64_t magnitude =
      now < 0 ? 0 - static_cast<std::uint64_t>(now) : static_cast<std::uint64_t>(now);
  number(magnitude / 1'000'000'000, 10, 1);
  text(".");
  number(magnitude % 1'000'000'000, 10, 9);
  text(",\"event\":\"exit\",\"random\":\"");
  number(gLast.random, 16, 6);
  text("\",\"polls\":");
  number(gLast.polls, 10, 1);
  text(",\"code\":");
  // Signal 15 gives code 143.
  number(128 + static_cast<std::uint64_t>(signalNumber), 10, 1);
  text(",\"signal\":\"SIG");
  if (const char* name = SignalAbbreviation(signalNumber)) {
    text(name);
  } else {
    number(static_cast<std::uint64_t>(signalNumber), 10, 1);
  }
  text("\"}\n");
  WriteAll(gOpenFd, std::string_view(line, length));
  gExitWritten = 1;
}

std::string TraceFailure(const TraceFile& trace) {
  return trace.error == 0 ? std::string() : CannotWriteTrace(trace.path, trace.error);
}

}  // namespace host
