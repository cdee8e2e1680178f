// The run's outputs: the captures, the recording and the trace, one list that the host
// hands every frame, mode change, event and end of run to. They share one rule for paths
// (output_path.h: a path that cannot be written is refused before the run, and so is one
// output written over another's file, however either is spelt), one order (the captures,
// the recording, the trace: they are looked at, made, handed things, closed and reported in
// it) and one teardown, which a signal handler may run too (FinishOutputsNow). A run may
// have none: its paths are empty.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/options.h"
#include "platform/host/outputs/capture.h"
#include "platform/host/outputs/recording.h"
#include "platform/host/outputs/trace.h"
#include "platform/pc/machine.h"

namespace host {

struct Outputs {
  Capture capture{};
  Recording recording{};
  TraceFile trace{};
};

// Whether the outputs can be made, found without creating anything: empty, or the one-line
// reason (the run then ends with exit code 2).
std::string CheckOutputs(const OutputPaths& paths);
// Makes them: the capture folder, the recording's temporary file (its frames framesPerSecond
// a second of emulated time), the trace file. False with the one-line reason in error, and
// nothing left made.
bool OpenOutputs(Outputs& outputs, const OutputPaths& paths, int framesPerSecond,
                 std::string& error);

// The frame hub's frame: the screen as it is shown now.
void OutputFrame(Outputs& outputs, const pc::Machine& machine);
// When the outputs next want a frame; INT64_MAX for never.
std::int64_t NextOutputFrame_ns(const Outputs& outputs);

// The screen as it is before the mode changes.
void OutputModeChange(Outputs& outputs, const pc::Machine& machine);
// A platform event.
void OutputEvent(Outputs& outputs, const TraceStamp& stamp, std::string_view event,
                 std::string_view fields = {});
// The screen as the run leaves it.
void OutputEndOfRun(Outputs& outputs, const pc::Machine& machine);
// Closes them, each finished.
void CloseOutputs(Outputs& outputs);
// After CloseOutputs: one line for each output that could not be written whole, in order.
void AppendOutputFailures(const Outputs& outputs, std::vector<std::string>& failures);

// For a signal handler that ends the process at once: finishes every output as far as a
// handler can (no capture left half-written, the recording ended after its last whole frame,
// the trace's exit event for that signal).
// Async-signal-safe.
void FinishOutputsNow(int signal);

}  // namespace host
