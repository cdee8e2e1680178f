/*
 * Records the graphics screen as an animated GIF, timed in slots of emulated time. RecordFrame
 * takes at most one screen a slot, and TakeScreen holds it until a different one comes, because
 * only then is its delay known. WriteFrame then encodes just the rectangle that changed and puts
 * it into a temporary file, so the file ends after a whole frame between writes. FinishRecording
 * makes the GIF again with only the colours used, if the changes were few enough to keep, and
 * renames the result into place. FinishRecordingNow does a shorter ending from the file-level
 * variables alone, for a signal handler.
 */
#include "platform/host/outputs/recording.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/host/outputs/output_path.h"
#include "platform/host/outputs/write_all.h"
#include "platform/host/quoted.h"
#include "platform/host/signals_held.h"
#include "platform/pc/palette.h"

namespace host {
namespace {

constexpr int kColours = 16;
// The most bytes of frames kept to write the file again at the end (an hour at 24 frames a
// second of a maze is about 100 MB): past it, the file stays as it was written, in all 16
// colours.
constexpr std::size_t kMostKept_bytes = std::size_t{64} << 20;

// The file being written, for a signal handler to end: set and changed with signals held
// back, so that it names the file from its creation to its rename, and says whether the
// bytes in it end after a whole frame.
char gPartial[4096] = {};
char gPath[4096] = {};
// -1 while there is nothing for the handler to end. It is set after both names are in place and
// cleared before the descriptor is closed, so the handler cannot write to a closed one.
volatile std::sig_atomic_t gFd = -1;
// Zero until a first frame is wholly in the file; the handler then removes the file instead of
// ending it.
volatile std::sig_atomic_t gWholeFrames = 0;

// False when the text and its terminating zero do not fit: 4095 characters are the most for a
// 4096-byte buffer. Nothing is copied then, so a cut-off name is never used.
bool Copied(const std::string& text, char* into, std::size_t size) {
  if (text.size() >= size) return false;
  text.copy(into, text.size());
  into[text.size()] = '\0';
  return true;
}

// Keeps the first reason only. A set failure also stops later frames from being written and the
// file from being renamed into place.
void Fail(Recording& recording, std::string failure) {
  if (recording.failure.empty()) recording.failure = std::move(failure);
}

std::string CannotEncode(const Recording& recording) {
  return "--record: cannot encode " + Quoted(recording.path);
}

}  // namespace

// A GIF made in memory by giflib: the bytes go to `bytes` as it makes them.
struct GifStream {
  GifFileType* gif = nullptr;
  std::string bytes;
};

namespace {

// giflib's output function. It takes a count other than length as a failed write, so the whole
// length is returned.
int Append(GifFileType* gif, const GifByteType* bytes, int length) {
  static_cast<GifStream*>(gif->UserData)
      ->bytes.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
  return length;
}

// The GIF's start: its screen, the colour table, and the loop for ever (NETSCAPE2.0, count
// 0).
bool StartGif(GifStream& out, int width_px, int height_px, const GifColours& colours) {
  int error = 0;
  // giflib keeps the address of out for Append, so the GifStream must stay where it is until
  // EndGif. A Recording therefore holds it by pointer, and moving the RecordingFile leaves it in
  // place.
  out.gif = EGifOpen(&out, Append, &error);
  if (out.gif == nullptr) return false;
  EGifSetGifVersion(out.gif, true);
  std::array<GifColorType, kColours> table{};
  for (int colour = 0; colour < kColours; ++colour) {
    const int at = colours.index[static_cast<std::size_t>(colour)];
    // A colour that is not in this table has index -1. Entries that no colour claims stay black.
    if (at < 0 || at >= colours.size) continue;
    const pc::Rgb& rgb = pc::kDefaultPalette[static_cast<std::size_t>(colour)];
    table[static_cast<std::size_t>(at)] = {rgb.red, rgb.green, rgb.blue};
  }
  ColorMapObject* map = GifMakeMapObject(colours.size, table.data());
  if (map == nullptr) return false;
  const bool screen = EGifPutScreenDesc(out.gif, width_px, height_px, 4, 0, map) == GIF_OK;
  // The screen descriptor has its own copy of the map, so this one is freed whether or not the
  // call succeeded.
  GifFreeMapObject(map);
  static const GifByteType kNetscape[] = "NETSCAPE2.0";
  static const GifByteType kLoopForEver[] = {1, 0, 0};
  return screen && EGifPutExtensionLeader(out.gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(out.gif, 11, kNetscape) == GIF_OK &&
         EGifPutExtensionBlock(out.gif, 3, kLoopForEver) == GIF_OK &&
         EGifPutExtensionTrailer(out.gif) == GIF_OK;
}

bool PutFrame(GifStream& out, const FrameChange& change, const GifColours& colours) {
  const GifPixels pixels = PixelsOf(change, colours);
  GraphicsControlBlock control{};
  // Each frame stays on the screen under the next one, which is what lets a transparent pixel show
  // the earlier picture.
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = change.delay_cs;
  control.TransparentColor = pixels.transparent;
  GifByteType extension[4];
  const auto length = EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(out.gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) !=
          GIF_OK ||
      EGifPutImageDesc(out.gif, change.x_px, change.y_px, change.width_px, change.height_px, false,
                       nullptr) != GIF_OK) {
    return false;
  }
  // EGifPutLine wants writable pixels, so each row goes through this copy.
  std::vector<GifPixelType> row(static_cast<std::size_t>(change.width_px));
  for (int y = 0; y < change.height_px; ++y) {
    const auto* from = pixels.indices.data() + static_cast<std::size_t>(y * change.width_px);
    std::copy(from, from + change.width_px, row.begin());
    if (EGifPutLine(out.gif, row.data(), change.width_px) != GIF_OK) return false;
  }
  return true;
}

// The GIF's end (its trailer) into the bytes. False when giflib fails.
bool EndGif(GifStream& out) {
  // EGifCloseFile both writes the trailer through Append and frees giflib's state, so it is needed
  // after a failure too. Clearing gif makes a second call do nothing and succeed.
  int error = 0;
  const bool ended = out.gif == nullptr || EGifCloseFile(out.gif, &error) == GIF_OK;
  out.gif = nullptr;
  return ended;
}

GifStream& Stream(Recording& recording) {
  return *recording.file.stream;
}

// The bytes made so far into the file, after a whole frame: from then on a signal handler
// can end the GIF there.
void WriteMade(Recording& recording) {
  std::string& made = Stream(recording).bytes;
  // Held over the write and the flag together: a signal in the middle of a write would otherwise
  // find gWholeFrames set from the frame before and end the GIF inside a cut-off frame.
  const SignalsHeld held;
  if (recording.failure.empty()) {
    if (const int error = WriteAll(recording.file.fd, made); error != 0) {
      Fail(recording, CannotWrite("--record", recording.path, error));
      gWholeFrames = 0;
      gFd = -1;
    }
  }
  // The bytes are dropped after a failure too, so they do not pile up in memory.
  made.clear();
  if (recording.failure.empty()) gWholeFrames = 1;
}

// Writes the frame that shows `screen` from slot `from` until slot `to`.
void WriteFrame(Recording& recording, const std::vector<std::uint8_t>& screen, std::int64_t from,
                std::int64_t to) {
  if (!recording.failure.empty()) return;
  // The GIF starts with its first frame, as the size is not known before TakeScreen has seen a
  // graphics screen. It uses all the colours, since later frames may need any of them.
  if (recording.file.stream == nullptr) {
    recording.file.stream = std::make_unique<GifStream>();
    if (!StartGif(Stream(recording), recording.width_px, recording.height_px, AllColours())) {
      Fail(recording, CannotEncode(recording));
      return;
    }
  }
  FrameChange change;
  if (recording.anyWritten) {
    change = ChangeBetween(recording.shown, screen, recording.width_px);
  } else {
    // The first frame covers the whole screen. Its empty before tells PixelsOf that there is
    // nothing underneath to show through.
    change = {0, 0, recording.width_px, recording.height_px, {}, screen, 0};
    for (const std::uint8_t colour : screen)
      recording.used[colour & 0x0F] = true;
  }
  // Only changed pixels can add a colour: an unchanged one has the colour it was drawn with in an
  // earlier frame, which was marked then.
  for (std::size_t i = 0; i < change.after.size(); ++i) {
    if (change.before.empty() || change.before[i] != change.after[i]) {
      recording.used[change.after[i] & 0x0F] = true;
    }
  }
  change.delay_cs = SlotDelay_cs(from, to, recording.framesPerSecond);
  if (!PutFrame(Stream(recording), change, AllColours())) {
    Fail(recording, CannotEncode(recording));
    return;
  }
  if (recording.keeping) {
    // Counted before the change is moved away. A change over a whole 320 by 200 screen adds
    // 128,000 bytes, before and after together, and the size of the struct.
    recording.kept_bytes += change.before.size() + change.after.size() + sizeof change;
    recording.changes.push_back(std::move(change));
    if (recording.kept_bytes > kMostKept_bytes) {
      recording.keeping = false;
      // One missing change would spoil all the later ones, so past the limit the whole list goes
      // and FinishRecording uses the file as written.
      recording.changes = {};
    }
  }
  recording.shown = screen;
  recording.anyWritten = true;
  ++recording.frames;
  WriteMade(recording);
}

// The whole GIF again, with only the colours used. False when giflib fails.
bool CompactGif(const Recording& recording, std::string& bytes) {
  const GifColours colours = UsedColours(recording.used);
  GifStream out;
  bool made = StartGif(out, recording.width_px, recording.height_px, colours);
  for (const FrameChange& change : recording.changes) {
    if (!made) break;
    made = PutFrame(out, change, colours);
  }
  // EndGif stands first so that it runs even when a frame failed. The bytes are taken only
  // afterwards, because the trailer is added to them there.
  made = EndGif(out) && made;
  bytes = std::move(out.bytes);
  return made;
}

// The bytes as a new file beside path: its name, or empty with errno set.
std::string WriteBeside(const std::string& path, std::string_view bytes) {
  // O_EXCL never opens a file that is already there, so a taken name leads to the next: .compact,
  // .compact1 and so on to .compact99.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = path + ".compact" + (attempt == 0 ? "" : std::to_string(attempt));
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return {};
    int error = WriteAll(fd, bytes);
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0) return name;
    unlink(name.c_str());
    // unlink may change errno, and the caller reports the error of the write or the close.
    errno = error;
    return {};
  }
  errno = EEXIST;
  return {};
}

// Text modes are not recorded. The first graphics screen taken fixes the size, and screens of
// another size are passed over, as a GIF has one screen size.
bool Recordable(const Recording& recording, const pc::Machine& machine) {
  const pc::VideoMode& mode = machine.display.mode;
  return !recording.path.empty() && mode.graphics &&
         (recording.width_px == 0 ||
          (mode.width == recording.width_px && mode.height == recording.height_px));
}

// The screen as the slot's frame.
void TakeScreen(Recording& recording, const pc::Machine& machine, std::int64_t slot) {
  const pc::Display& display = machine.display;
  // An unchanged count saves comparing the pixels. RecordModeChange clears seen so that a count is
  // not trusted across a mode change.
  if (recording.seen && display.changes == recording.seenChanges) return;
  recording.seen = true;
  recording.seenChanges = display.changes;
  if (recording.width_px == 0) {
    recording.width_px = display.mode.width;
    recording.height_px = display.mode.height;
  }
  const std::vector<std::uint8_t>& now = display.pixels;
  if (recording.heldSlot) {
    if (now == recording.held) return;
    // With A held from slot 3 and B seen in slot 7, A is written for slots 3 to 7 and B is held
    // from 7. If C comes in slot 7 as well, it takes B's place and B is never written, so no frame
    // has an empty span of slots.
    if (*recording.heldSlot != slot) {
      WriteFrame(recording, recording.held, *recording.heldSlot, slot);
      recording.heldSlot = slot;
    }
    recording.held = now;
    return;
  }
  // Nothing is held here at the start and after a mode change. Time that passes while nothing is
  // held goes into no frame's delay.
  if (recording.anyWritten && now == recording.shown) return;
  recording.held = now;
  recording.heldSlot = slot;
}

}  // namespace

RecordingFile::RecordingFile() = default;

RecordingFile::RecordingFile(RecordingFile&& other) noexcept
    : partial(std::move(other.partial)),
      fd(std::exchange(other.fd, -1)),
      stream(std::move(other.stream)) {}

RecordingFile& RecordingFile::operator=(RecordingFile&& other) noexcept {
  if (this != &other) {
    // Takes over the old file, so that its destructor closes and removes it at the end of this
    // block. StartRecording and AbandonRecording rely on this to drop a file by assignment.
    const RecordingFile dropped(std::move(*this));
    partial = std::move(other.partial);
    fd = std::exchange(other.fd, -1);
    stream = std::move(other.stream);
  }
  return *this;
}

// Abandons a file that was not finished: FinishRecording sets fd to -1, and a moved-from object
// has -1 as well. EndGif is called here to free giflib's state; the trailer it makes is not
// written.
RecordingFile::~RecordingFile() {
  if (stream != nullptr) EndGif(*stream);
  if (fd < 0) return;
  const SignalsHeld held;
  if (gFd == fd) gFd = -1;
  close(fd);
  unlink(partial.c_str());
}

// Rounds down, and a time before zero counts as slot 0.
std::int64_t SlotOf(std::int64_t time_ns, int framesPerSecond) {
  return time_ns < 0 ? 0 : time_ns * framesPerSecond / 1'000'000'000;
}

// Rounds up, so that SlotOf of the result is the same slot. At 24 frames a second slot 1 starts at
// 41,666,667 ns; one nanosecond earlier is still slot 0.
std::int64_t SlotAt_ns(std::int64_t slot, int framesPerSecond) {
  return (slot * 1'000'000'000 + framesPerSecond - 1) / framesPerSecond;
}

// Rounds both ends and not the length, so the errors do not add up. At 24 frames a second six
// one-slot frames get 4, 4, 4, 4, 4 and 5 hundredths, 25 in all, which is exactly a quarter of a
// second.
int SlotDelay_cs(std::int64_t from, std::int64_t to, int framesPerSecond) {
  return static_cast<int>(to * 100 / framesPerSecond - from * 100 / framesPerSecond);
}

// Finds the smallest rectangle that holds every differing pixel and copies it from both screens.
// On a screen 4 pixels wide with differences at (1,0) and (2,2), it starts at (1,0) and is 2 wide
// and 3 high. Screens of unequal size, or empty ones, give a single pixel of colour 0.
FrameChange ChangeBetween(std::span<const std::uint8_t> shown, std::span<const std::uint8_t> now,
                          int width_px) {
  FrameChange change{0, 0, 1, 1, {0}, {0}, 0};
  if (width_px <= 0 || shown.size() != now.size() || now.empty()) return change;
  const int height_px = static_cast<int>(now.size() / static_cast<std::size_t>(width_px));
  int left = width_px;
  int right = -1;
  int top = height_px;
  int bottom = -1;
  for (int y = 0; y < height_px; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_px);
    const auto differs = std::mismatch(shown.begin() + static_cast<std::ptrdiff_t>(row),
                                       shown.begin() + static_cast<std::ptrdiff_t>(row) + width_px,
                                       now.begin() + static_cast<std::ptrdiff_t>(row));
    if (differs.first == shown.begin() + static_cast<std::ptrdiff_t>(row) + width_px) continue;
    for (int x = 0; x < width_px; ++x) {
      const std::size_t at = row + static_cast<std::size_t>(x);
      if (shown[at] == now[at]) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
    top = std::min(top, y);
    bottom = y;
  }
  // With no difference the frame is the top left pixel unchanged, so there is still an image to
  // carry the delay.
  if (right < 0) {
    change.before = {now[0]};
    change.after = {now[0]};
    return change;
  }
  change = {left, top, right - left + 1, bottom - top + 1, {}, {}, 0};
  const auto area = static_cast<std::size_t>(change.width_px * change.height_px);
  change.before.reserve(area);
  change.after.reserve(area);
  for (int y = top; y <= bottom; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_px);
    const std::size_t from = row + static_cast<std::size_t>(left);
    change.before.insert(change.before.end(), shown.begin() + static_cast<std::ptrdiff_t>(from),
                         shown.begin() + static_cast<std::ptrdiff_t>(from) + change.width_px);
    change.after.insert(change.after.end(), now.begin() + static_cast<std::ptrdiff_t>(from),
                        now.begin() + static_cast<std::ptrdiff_t>(from) + change.width_px);
  }
  return change;
}

GifColours AllColours() {
  GifColours colours;
  for (int colour = 0; colour < kColours; ++colour)
    colours.index[static_cast<std::size_t>(colour)] = colour;
  return colours;
}

// Packs the used colours in order into the smallest table, a power of two as GIF needs, with room
// for a transparent entry if possible. Colours 0, 7 and 15 become entries 0, 1 and 2 in a table of
// 4, with entry 3 spare. With all 16 used there is no spare, and PixelsOf looks for one frame by
// frame.
GifColours UsedColours(const std::array<bool, 16>& used) {
  GifColours colours;
  colours.index.fill(-1);
  int count = 0;
  for (int colour = 0; colour < kColours; ++colour) {
    if (used[static_cast<std::size_t>(colour)])
      colours.index[static_cast<std::size_t>(colour)] = count++;
  }
  colours.size = 2;
  while (colours.size < count + 1 && colours.size < kColours)
    colours.size *= 2;
  colours.spare = count < colours.size ? count : -1;
  return colours;
}

GifPixels PixelsOf(const FrameChange& change, const GifColours& colours) {
  GifPixels pixels;
  const auto indexOf = [&](std::uint8_t colour) {
    const int at = colours.index[colour & 0x0F];
    return at < 0 ? 0 : at;
  };
  const bool first = change.before.empty();
  if (!first) {
    pixels.transparent = colours.spare;
    if (pixels.transparent < 0) {
      // Without a spare entry, one that no changed pixel uses will do. An unchanged pixel may have
      // that colour, but it shows through either way. If the changed pixels use every entry,
      // transparent stays negative and all pixels are written in their own colours.
      std::array<bool, 16> taken{};
      for (std::size_t i = 0; i < change.after.size(); ++i) {
        if (change.before[i] != change.after[i]) {
          taken[static_cast<std::size_t>(indexOf(change.after[i]))] = true;
        }
      }
      for (int at = 0; at < colours.size && pixels.transparent < 0; ++at) {
        if (!taken[static_cast<std::size_t>(at)]) pixels.transparent = at;
      }
    }
  }
  pixels.indices.reserve(change.after.size());
  // The index written last. Longer runs compress better: after a changed pixel of index 4,
  // unchanged pixels of 4 and 2 are written as 4 and transparent.
  int last = -1;
  for (std::size_t i = 0; i < change.after.size(); ++i) {
    int index = indexOf(change.after[i]);
    // An unchanged pixel shows through, unless its colour goes on with the run before it.
    if (!first && change.before[i] == change.after[i] && pixels.transparent >= 0 && index != last) {
      index = pixels.transparent;
    }
    pixels.indices.push_back(static_cast<std::uint8_t>(index));
    last = index;
  }
  return pixels;
}

bool StartRecording(Recording& recording, const std::string& path, int framesPerSecond,
                    std::string& error) {
  recording = Recording{};
  recording.path = path;
  recording.framesPerSecond = std::clamp(framesPerSecond, 1, 60);
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    recording.file.partial = path + ".partial" + (attempt == 0 ? "" : std::to_string(attempt));
    // Held from the creation until the file is noted, so that no signal finds a file the handler
    // does not know of.
    const SignalsHeld held;
    fd = open(recording.file.partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
              0666);
    if (fd >= 0) {
      const bool named = Copied(recording.file.partial, gPartial, sizeof gPartial) &&
                         Copied(path, gPath, sizeof gPath);
      gWholeFrames = 0;
      // With a name too long for its buffer, the handler leaves this recording alone.
      gFd = named ? fd : -1;
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (fd < 0) {
    error = CannotWrite("--record", path, errno);
    // An empty path turns the recording off for the later calls.
    recording.path.clear();
    return false;
  }
  recording.file.fd = fd;
  return true;
}

std::int64_t NextRecordingFrame_ns(const Recording& recording) {
  if (recording.path.empty()) return std::numeric_limits<std::int64_t>::max();
  return SlotAt_ns(recording.nextSlot, recording.framesPerSecond);
}

void RecordFrame(Recording& recording, const pc::Machine& machine) {
  const std::int64_t now = machine.timer.now_ns;
  if (recording.path.empty() || now < NextRecordingFrame_ns(recording)) return;
  const std::int64_t slot = SlotOf(now, recording.framesPerSecond);
  // Counts on from the slot reached, not the one expected: if time jumps from slot 3 to slot 9,
  // the next frame is due at slot 10 and the slots between are not made up.
  recording.nextSlot = slot + 1;
  if (Recordable(recording, machine)) TakeScreen(recording, machine, slot);
}

void RecordModeChange(Recording& recording, const pc::Machine& machine) {
  if (!Recordable(recording, machine)) return;
  const std::int64_t slot = SlotOf(machine.timer.now_ns, recording.framesPerSecond);
  // Makes TakeScreen compare the pixels whatever the change count says, here for the mode's last
  // screen and, cleared again below, for the next mode's first.
  recording.seen = false;
  TakeScreen(recording, machine, slot);
  recording.seen = false;
  if (recording.heldSlot) {
    // The mode's last frame shows to the end of the slot it ends in.
    WriteFrame(recording, recording.held, *recording.heldSlot, slot + 1);
    recording.heldSlot.reset();
  }
}

void FinishRecording(Recording& recording) {
  if (recording.file.fd < 0) return;
  if (recording.file.stream != nullptr) {
    if (!EndGif(Stream(recording))) Fail(recording, CannotEncode(recording));
    if (recording.failure.empty()) WriteMade(recording);
    recording.file.stream.reset();
  }
  // Also true when the first frame could not be encoded, but Fail then keeps that earlier reason.
  if (recording.frames == 0) {
    Fail(recording, "--record: no graphics screen to record in " + Quoted(recording.path));
  }
  std::string compact;
  if (recording.failure.empty() && recording.keeping && !CompactGif(recording, compact)) {
    Fail(recording, CannotEncode(recording));
  }
  // The file made again, or else the one written as the run went.
  std::string made = recording.file.partial;
  if (recording.failure.empty() && recording.keeping) {
    made = WriteBeside(recording.path, compact);
    if (made.empty()) Fail(recording, CannotWrite("--record", recording.path, errno));
  }
  // Held until the end, so that a signal cannot end the process between the closing and the
  // renaming.
  const SignalsHeld held;
  gFd = -1;
  close(recording.file.fd);
  recording.file.fd = -1;
  if (recording.failure.empty() && rename(made.c_str(), recording.path.c_str()) != 0) {
    Fail(recording, CannotWrite("--record", recording.path, errno));
    unlink(made.c_str());
  }
  // The temporary file goes unless it was itself renamed into place: the compact file replaced it,
  // or there was a failure.
  if (made != recording.file.partial || !recording.failure.empty()) {
    unlink(recording.file.partial.c_str());
  }
}

void AbandonRecording(Recording& recording) {
  recording.file = RecordingFile{};
}

// Uses only calls allowed in a signal handler: write, close, rename and unlink. The screen still
// held and the smaller colour table are given up, as both need memory and giflib.
void FinishRecordingNow() {
  const int fd = gFd;
  if (fd < 0) return;
  gFd = -1;
  if (gWholeFrames != 0) {
    // The GIF trailer is this one byte, so a file that ends after a whole frame becomes a complete
    // GIF with it.
    const char trailer = ';';
    while (write(fd, &trailer, 1) < 0 && errno == EINTR) {
    }
    close(fd);
    rename(gPartial, gPath);
  } else {
    close(fd);
    unlink(gPartial);
  }
}

}  // namespace host
