// The recording in a build without giflib (the WebAssembly build): --record is refused
// before the run, and the rest has nothing to do.
#include <limits>

#include "platform/host/outputs/recording.h"

namespace host {

struct GifStream {};

RecordingFile::RecordingFile() = default;
RecordingFile::RecordingFile(RecordingFile&&) noexcept = default;
RecordingFile& RecordingFile::operator=(RecordingFile&&) noexcept = default;
RecordingFile::~RecordingFile() = default;

bool StartRecording(Recording& recording, const std::string&, int, std::string& error) {
  recording = Recording{};
  error = "--record: this build makes no GIF";
  return false;
}

std::int64_t NextRecordingFrame_ns(const Recording&) {
  return std::numeric_limits<std::int64_t>::max();
}

void RecordFrame(Recording&, const pc::Machine&) {}
void RecordModeChange(Recording&, const pc::Machine&) {}
void FinishRecording(Recording&) {}
void AbandonRecording(Recording&) {}
void FinishRecordingNow() {}

}  // namespace host
