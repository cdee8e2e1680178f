#include "snapshot/screen_snapshot.h"

#include "platform/keyboard.h"
#include "platform/real_mode.h"
#include "platform/runtime.h"
#include "snapshot/copy_routine.h"
#include "snapshot/strided_copy.h"

std::uint16_t VideoSegment = 0xB800;
std::int16_t PageOffset = 0;

namespace {

constexpr std::uint16_t EquipmentByteOffset = 0x0410;
constexpr std::uint16_t PageOffsetLow = 0x044E;
constexpr std::uint16_t PageOffsetHigh = 0x044F;
constexpr std::uint16_t RowStride = 160;  // bytes from one text row to the next, every mode
constexpr float PageRows = 25;
constexpr float PageColumns = 80;

// What both operations do first: find the text page and make sure the routine is there.
void PrepareScreenAccess() {
  const std::int16_t equipment = ReadBiosByte(EquipmentByteOffset);
  const std::int16_t videoBits = equipment % 64;
  if (videoBits - videoBits % 16 == 48) {
    VideoSegment = 0xB000;
  } else {
    VideoSegment = 0xB800;
  }
  const std::uint16_t low = ReadBiosByte(PageOffsetLow);
  const std::uint16_t high = ReadBiosByte(PageOffsetHigh);
  PageOffset = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
  if (StringLength(CopyRoutineImage) == 0) BuildCopyRoutine();
}

// The offset of the cell at a 1-based row and column of the page.
std::uint16_t CellOffset(const float& row, const float& col) {
  const float offset = static_cast<float>(PageOffset) + row * 160.0f + col * 2.0f - 162.0f;
  return static_cast<std::uint16_t>(RoundToInt16(offset));
}

// A span first..last of rows or columns with at least one in it (checked by the caller)
// lies on the page: first within 1..size, last at most size.
bool SpanFitsPage(const float& first, const float& last, const float& size) {
  return first >= 1 && first <= size && last <= size;
}

}  // namespace

ScreenSnapshot SaveRegion(const float& top, const float& left, const float& bottom,
                          const float& right) {
  PrepareScreenAccess();
  const std::int16_t rows = RoundToInt16(bottom - top + 1);
  const std::int16_t cols = RoundToInt16(right - left + 1);
  if (rows < 0 || rows > 255 || cols < 0 || cols > 255) {
    RaiseError(IllegalFunctionCall, CallSite::current());
  }
  const auto length = static_cast<std::int16_t>(rows * cols * 2 + 2);
  if (length < 0) RaiseError(IllegalFunctionCall, CallSite::current());
  // An empty rectangle has no cell that could lie off the page, wherever it is.
  const bool empty = rows == 0 || cols == 0;
  if (!empty && (!SpanFitsPage(top, bottom, PageRows) || !SpanFitsPage(left, right, PageColumns))) {
    RaiseError(IllegalFunctionCall, CallSite::current());
  }
  ScreenSnapshot result = NewString(length);
  SetStringByte(result, 0, static_cast<std::uint8_t>(rows));
  SetStringByte(result, 1, static_cast<std::uint8_t>(cols));
  if (empty) return result;

  const std::uint16_t dataAddress = StringAddress(result);
  const auto rowBytes = static_cast<std::uint16_t>(cols * 2);
  const std::uint16_t dataSegment = DataSegment();
  const std::uint16_t step = 1;
  std::uint16_t screenOffset = CellOffset(top, left);
  auto bufferOffset = static_cast<std::uint16_t>(dataAddress + 2);
  const float lastRow = bottom;
  for (float textRow = top; textRow <= lastRow; textRow = textRow + 1) {
    StridedCopy(rowBytes, VideoSegment, screenOffset, step, dataSegment, bufferOffset, step);
    screenOffset = static_cast<std::uint16_t>(screenOffset + RowStride);
    bufferOffset = static_cast<std::uint16_t>(bufferOffset + rowBytes);
  }
  return result;
}

void RestoreRegion(const ScreenSnapshot& snapshot, const float& row, const float& col) {
  PrepareScreenAccess();
  const std::int16_t length = StringLength(snapshot);
  if (length < 2) RaiseError(IllegalFunctionCall, CallSite::current());
  const std::int16_t rows = StringByte(snapshot, 0);
  const std::int16_t cols = StringByte(snapshot, 1);
  if (length < rows * cols * 2 + 2) RaiseError(IllegalFunctionCall, CallSite::current());
  // An empty snapshot writes nothing, wherever it is put.
  if (rows == 0 || cols == 0) return;
  if (!SpanFitsPage(row, row + static_cast<float>(rows) - 1, PageRows) ||
      !SpanFitsPage(col, col + static_cast<float>(cols) - 1, PageColumns)) {
    RaiseError(IllegalFunctionCall, CallSite::current());
  }

  const std::uint16_t dataAddress = StringAddress(snapshot);
  const auto rowBytes = static_cast<std::uint16_t>(cols * 2);
  const std::uint16_t dataSegment = DataSegment();
  const std::uint16_t step = 1;
  std::uint16_t screenOffset = CellOffset(row, col);
  auto sourceOffset = static_cast<std::uint16_t>(dataAddress + 2);
  const float lastRow = row + static_cast<float>(rows) - 1;
  for (float textRow = row; textRow <= lastRow; textRow = textRow + 1) {
    StridedCopy(rowBytes, dataSegment, sourceOffset, step, VideoSegment, screenOffset, step);
    screenOffset = static_cast<std::uint16_t>(screenOffset + RowStride);
    sourceOffset = static_cast<std::uint16_t>(sourceOffset + rowBytes);
  }
}
