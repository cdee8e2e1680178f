// The trace: one JSON object a line for each platform event of a run. Each line goes to the
// file in one write of its own, with no buffer in between: what the trace holds is on disk
// line by line at every moment, however the process ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

struct TraceFile {
  int fd = -1;
  std::string path;
  int error = 0;  // errno of the first write or close that failed; nothing is written after it
  TraceFile() = default;
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;
  TraceFile(TraceFile&& other) noexcept;
  TraceFile& operator=(TraceFile&& other) noexcept;
  ~TraceFile();
};

// What every event carries.
struct TraceStamp {
  std::int64_t now_ns = 0;
  std::uint32_t random = 0;
  std::uint64_t polls = 0;
};

// Creates or truncates the file. Never waits: a FIFO with no reader is refused. False
// with the one-line reason in error.
bool OpenTrace(TraceFile& trace, const std::string& path, std::string& error);
// Writes {"t":..,"event":..,"random":..,"polls":..<fields>}; fields is either empty or
// starts with a comma: ,"mode":7
void TraceEvent(TraceFile& trace, const TraceStamp& stamp, std::string_view event,
                std::string_view fields = {});
void CloseTrace(TraceFile& trace);
// For a signal handler that ends the process at once: writes the exit event for that
// signal (code 128 + signal) with the last event's stamp, unless the exit event is written
// already. Only write(2): safe in a handler.
void EndTraceNow(int signal);
// Empty, or the one-line report of a write or close that failed.
std::string TraceFailure(const TraceFile& trace);

}  // namespace host
