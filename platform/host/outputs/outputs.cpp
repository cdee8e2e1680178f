#include "platform/host/outputs/outputs.h"

#include "platform/host/outputs/output_path.h"

namespace host {

std::string CheckOutputs(const OutputPaths& paths) {
  std::string error;
  if (!paths.captureDir.empty()) error = CheckCaptureDir(paths.captureDir);
  if (error.empty() && !paths.tracePath.empty()) {
    error = CheckFileOutput(paths.tracePath, "--trace", paths.captureDir);
  }
  if (error.empty()) error = CheckApartFromCaptures(paths.tracePath, paths.captureDir, "--trace");
  return error;
}

bool OpenOutputs(Outputs& outputs, const OutputPaths& paths, std::string& error) {
  if (!paths.captureDir.empty() && !StartCapture(outputs.capture, paths.captureDir, error)) {
    return false;
  }
  if (!paths.tracePath.empty() && !OpenTrace(outputs.trace, paths.tracePath, error)) {
    AbandonCapture(outputs.capture);
    return false;
  }
  return true;
}

void OutputModeChange(Outputs& outputs, const pc::Machine& machine) {
  CaptureScreen(outputs.capture, machine);
}

void OutputEvent(Outputs& outputs, const TraceStamp& stamp, std::string_view event,
                 std::string_view fields) {
  TraceEvent(outputs.trace, stamp, event, fields);
}

void OutputEndOfRun(Outputs& outputs, const pc::Machine& machine) {
  CaptureScreen(outputs.capture, machine, "end");
}

void CloseOutputs(Outputs& outputs) {
  CloseTrace(outputs.trace);
}

void AppendOutputFailures(const Outputs& outputs, std::vector<std::string>& failures) {
  if (!outputs.capture.failure.empty()) failures.push_back(outputs.capture.failure);
  if (const std::string trace = TraceFailure(outputs.trace); !trace.empty()) {
    failures.push_back(trace);
  }
}

void FinishOutputsNow(int signal) {
  RemovePartialCapture();
  EndTraceNow(signal);
}

}  // namespace host
