#include "platform/host/trace.h"

#include <cinttypes>

namespace host {

TraceFile& TraceFile::operator=(TraceFile&& other) noexcept {
  if (this != &other) {
    CloseTrace(*this);
    file = other.file;
    other.file = nullptr;
  }
  return *this;
}

TraceFile::~TraceFile() {
  CloseTrace(*this);
}

bool OpenTrace(TraceFile& trace, const std::string& path) {
  trace.file = std::fopen(path.c_str(), "w");
  return trace.file != nullptr;
}

void TraceEvent(TraceFile& trace, const TraceStamp& stamp, std::string_view event,
                std::string_view fields) {
  if (trace.file == nullptr) return;
  const auto seconds = stamp.now_ns / 1'000'000'000;
  const auto fraction = stamp.now_ns % 1'000'000'000;
  std::fprintf(trace.file,
               "{\"t\":%" PRId64 ".%09" PRId64 ",\"event\":\"%.*s\",\"random\":\"%06" PRIX32
               "\",\"polls\":%" PRIu64 "%.*s}\n",
               seconds, fraction, static_cast<int>(event.size()), event.data(), stamp.random,
               stamp.polls, static_cast<int>(fields.size()), fields.data());
}

void CloseTrace(TraceFile& trace) {
  if (trace.file != nullptr) std::fclose(trace.file);
  trace.file = nullptr;
}

}  // namespace host
