// The trace: one JSON object a line for each platform event of a run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace host {

struct TraceFile {
  std::FILE* file = nullptr;
  TraceFile() = default;
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;
  TraceFile(TraceFile&& other) noexcept : file(other.file) { other.file = nullptr; }
  TraceFile& operator=(TraceFile&& other) noexcept;
  ~TraceFile();
};

// What every event carries.
struct TraceStamp {
  std::int64_t now_ns = 0;
  std::uint32_t random = 0;
  std::uint64_t polls = 0;
};

bool OpenTrace(TraceFile& trace, const std::string& path);
// Writes {"t":..,"event":..,"random":..,"polls":..<fields>}; fields is either empty or
// starts with a comma: ,"mode":7
void TraceEvent(TraceFile& trace, const TraceStamp& stamp, std::string_view event,
                std::string_view fields = {});
void CloseTrace(TraceFile& trace);

}  // namespace host
