// The recording (--record FILE.gif): the graphics screen as an animated GIF, one pixel a
// pixel in the captures' colours, looping for ever. Emulated time is cut into the display's
// frame slots (--fps a second); a slot's frame is the screen at its start, or as the mode
// changes within it. A frame goes into the file only when the screen changed: the smallest
// rectangle holding the changes, the unchanged pixels in it transparent, or a colour that
// continues a run of the same colour. Its delay, in hundredths of a second, runs to the slot
// of the next frame (4, 4, 4, 4, 4, 5 at 24 a second), so the delays add up to the slots the
// recording covers. The text screens before and after are not recorded: only graphics
// modes of the first one's size. The file is written frame by frame under a temporary name
// next to it, in all 16 colours, so that a signal handler can end it (FinishRecordingNow);
// at the end it is made again with a colour table of only the colours used (3 for a maze:
// LZW codes of 3 bits rather than 5 to start with) and put in its place.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/pc/machine.h"

namespace host {

// The frame slot that time_ns falls in (slot k runs from k / framesPerSecond seconds), and
// the first nanosecond of a slot.
std::int64_t SlotOf(std::int64_t time_ns, int framesPerSecond);
std::int64_t SlotAt_ns(std::int64_t slot, int framesPerSecond);
// The hundredths of a second from slot `from` to slot `to`: rounded down at each end, so
// that a run of frames adds up to its whole time.
int SlotDelay_cs(std::int64_t from, std::int64_t to, int framesPerSecond);

// A frame as the screen's change: the smallest rectangle holding the pixels that differ,
// and the rectangle's pixels before and after, row by row (colour numbers 0-15).
struct FrameChange {
  int x_px = 0;
  int y_px = 0;
  int width_px = 0;
  int height_px = 0;
  std::vector<std::uint8_t> before;  // empty: the first frame, nothing before it
  std::vector<std::uint8_t> after;
  int delay_cs = 0;
};
// The change from `shown` to `now` (both width_px wide, the same size); a 1x1 rectangle
// with nothing changed when they are the same.
FrameChange ChangeBetween(std::span<const std::uint8_t> shown, std::span<const std::uint8_t> now,
                          int width_px);

// The GIF's colour table for the colours a recording uses: each colour number's index in
// it, the table's size (a power of two, 2 to 16) and a spare index no colour has (-1 none).
struct GifColours {
  std::array<int, 16> index{};
  int size = 16;
  int spare = -1;
};
// Every colour at its own number, no spare: for frames whose colours are not known yet.
GifColours AllColours();
// The colours used (by number) in order, a spare after them where the table has room.
GifColours UsedColours(const std::array<bool, 16>& used);

// A frame's pixels as GIF indices, and its transparent index (-1 none): a changed pixel its
// colour's index; an unchanged one the transparent index (the spare, else an index no
// changed pixel has), unless its own colour goes on with the run of indices before it.
struct GifPixels {
  int transparent = -1;
  std::vector<std::uint8_t> indices;
};
GifPixels PixelsOf(const FrameChange& change, const GifColours& colours);

struct GifStream;  // giflib's encoder and the bytes it has made, not yet in the file

// The temporary file and the encoder writing it: the file removed and the encoder freed
// when dropped unfinished.
struct RecordingFile {
  std::string partial;
  int fd = -1;
  std::unique_ptr<GifStream> stream;
  RecordingFile();
  RecordingFile(RecordingFile&& other) noexcept;
  RecordingFile& operator=(RecordingFile&& other) noexcept;
  ~RecordingFile();
};

struct Recording {
  std::string path;  // empty: no recording
  RecordingFile file;
  int framesPerSecond = 24;
  int width_px = 0;  // the recording's size: the first graphics mode's
  int height_px = 0;
  std::int64_t nextSlot = 0;  // the next slot to look at the screen in
  std::uint64_t seenChanges = 0;
  bool seen = false;                // the screen has been looked at since the mode was set
  std::vector<std::uint8_t> shown;  // the screen as the frames written so far leave it
  bool anyWritten = false;
  // The frame of the latest slot with a change, held until its delay is known.
  std::vector<std::uint8_t> held;
  std::optional<std::int64_t> heldSlot;
  std::uint64_t frames = 0;
  // Every frame, to write the file again at the end with only the colours used, while they
  // take less than a bound.
  std::vector<FrameChange> changes;
  std::size_t kept_bytes = 0;
  bool keeping = true;
  std::array<bool, 16> used{};
  std::string failure;  // the first write that failed; nothing is written after it
};

// Opens the temporary file beside path (mode 0666 less the umask). False with the one-line
// reason in error.
bool StartRecording(Recording& recording, const std::string& path, int framesPerSecond,
                    std::string& error);
// The next time the recording looks at the screen; INT64_MAX with no recording.
std::int64_t NextRecordingFrame_ns(const Recording& recording);
// Looks at the screen when a slot has begun since the last look.
void RecordFrame(Recording& recording, const pc::Machine& machine);
// The screen as it is before the mode changes: the last of this mode's frames.
void RecordModeChange(Recording& recording, const pc::Machine& machine);
// Writes the frame held, then the GIF again with only the colours used, in its place; a
// recording with no frame is no file, and a failure. Leaves no temporary file.
void FinishRecording(Recording& recording);
// For a run that does not start after all: the temporary file removed.
void AbandonRecording(Recording& recording);
// For a signal handler that ends the process at once: the GIF ended after its last whole
// frame and renamed to its name. Only write(2), close(2) and rename(2).
void FinishRecordingNow();

}  // namespace host
