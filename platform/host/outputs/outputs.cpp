/*
 * Passes the run's calls on to the captures, the recording and the trace, and keeps no state
 * besides the caller's Outputs. CheckOutputs looks at the paths without making anything,
 * OpenOutputs makes what they name, and the calls for frames, mode changes and events then hand
 * the screen or the event on. CloseOutputs comes before AppendOutputFailures, since finishing can
 * itself fail.
 */
#include "platform/host/outputs/outputs.h"

#include "platform/host/outputs/output_path.h"
#include "platform/host/quoted.h"

namespace host {

// Each check runs only while error is still empty, so the first reason found is the one returned.
// CheckApartFromCaptures needs no test for an empty path, because it returns empty for one.
std::string CheckOutputs(const OutputPaths& paths) {
  std::string error;
  if (!paths.captureDir.empty()) error = CheckCaptureDir(paths.captureDir);
  if (error.empty() && !paths.tracePath.empty()) {
    error = CheckFileOutput(paths.tracePath, "--trace", paths.captureDir);
  }
  if (error.empty()) error = CheckApartFromCaptures(paths.tracePath, paths.captureDir, "--trace");
  if (error.empty() && !paths.recordPath.empty()) {
    error = CheckFileOutput(paths.recordPath, "--record", paths.captureDir);
  }
  if (error.empty()) {
    error = CheckApartFromCaptures(paths.recordPath, paths.captureDir, "--record");
  }
  if (error.empty() && !paths.recordPath.empty() && !paths.tracePath.empty() &&
      SameFile(paths.recordPath, paths.tracePath)) {
    error = "--record: " + Quoted(paths.recordPath) + " is where --trace " +
            Quoted(paths.tracePath) + " is written";
  }
  return error;
}

bool OpenOutputs(Outputs& outputs, const OutputPaths& paths, int framesPerSecond,
                 std::string& error) {
  if (!paths.captureDir.empty() && !StartCapture(outputs.capture, paths.captureDir, error)) {
    return false;
  }
  if (!paths.recordPath.empty() &&
      !StartRecording(outputs.recording, paths.recordPath, framesPerSecond, error)) {
    AbandonCapture(outputs.capture);
    return false;
  }
  if (!paths.tracePath.empty() && !OpenTrace(outputs.trace, paths.tracePath, error)) {
    // The recording goes first: its temporary file may lie in a directory the captures made, and
    // AbandonCapture can remove only empty directories.
    AbandonRecording(outputs.recording);
    AbandonCapture(outputs.capture);
    return false;
  }
  return true;
}

void OutputFrame(Outputs& outputs, const pc::Machine& machine) {
  RecordFrame(outputs.recording, machine);
}

std::int64_t NextOutputFrame_ns(const Outputs& outputs) {
  return NextRecordingFrame_ns(outputs.recording);
}

void OutputModeChange(Outputs& outputs, const pc::Machine& machine) {
  CaptureScreen(outputs.capture, machine);
  RecordModeChange(outputs.recording, machine);
}

void OutputEvent(Outputs& outputs, const TraceStamp& stamp, std::string_view event,
                 std::string_view fields) {
  TraceEvent(outputs.trace, stamp, event, fields);
}

void OutputEndOfRun(Outputs& outputs, const pc::Machine& machine) {
  CaptureScreen(outputs.capture, machine, "end");
  // Writes out the screen the recording still holds, which FinishRecording would leave out.
  RecordModeChange(outputs.recording, machine);
}

void CloseOutputs(Outputs& outputs) {
  // Captures keep no file open between calls, so only these two need closing.
  FinishRecording(outputs.recording);
  CloseTrace(outputs.trace);
}

void AppendOutputFailures(const Outputs& outputs, std::vector<std::string>& failures) {
  if (!outputs.capture.failure.empty()) failures.push_back(outputs.capture.failure);
  if (!outputs.recording.failure.empty()) failures.push_back(outputs.recording.failure);
  if (const std::string trace = TraceFailure(outputs.trace); !trace.empty()) {
    failures.push_back(trace);
  }
}

void FinishOutputsNow(int signal) {
  RemovePartialCapture();
  FinishRecordingNow();
  EndTraceNow(signal);
}

}  // namespace host
