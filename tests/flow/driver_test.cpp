// The driver keeps the text screen across the maze: saved before graphics, a copy of it
// written back once text mode returns.
#include "flow/driver.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/pc/display.h"
#include "platform/strings.h"
#include "tests/platform/session_fixture.h"

namespace {

constexpr std::size_t kPageBytes = 25 * 80 * 2;

class DriverTest : public testing_support::SessionTest {
 protected:
  void StartOn(const std::string& cells, pc::CursorPosition cursor) {
    host::Options options;
    options.machine.startCells.assign(cells.begin(), cells.end());
    options.machine.startCursor = cursor;
    options.presses.push_back({100'000'000, 0x3920});  // space after 0.1 s
    Start(options);
  }
  std::string Page() {
    std::string cells;
    const auto base = pc::TextCellAddress(machine().memory, machine().display, 0, 0);
    for (std::size_t i = 0; i < kPageBytes; ++i)
      cells +=
          static_cast<char>(pc::ReadByte(machine().memory, static_cast<std::uint32_t>(base + i)));
    return cells;
  }
};

TEST_F(DriverTest, TextScreenIsBackAfterTheMaze) {
  std::string start;
  for (std::size_t i = 0; i < kPageBytes; ++i)
    start += static_cast<char>((i * 2654435761u) >> 23);
  StartOn(start, {11, 39});
  RunDriver();
  EXPECT_FALSE(machine().display.mode.graphics);
  // Every row, the last one too: blanking it is the end of run's business, not the driver's.
  EXPECT_EQ(Page(), start);
  EXPECT_EQ(StringContents(driver.snapshot), std::string("\x19\x50") + start);
  EXPECT_EQ(StringContents(driver.restoreCopy), StringContents(driver.snapshot));
  EXPECT_NE(StringAddress(driver.restoreCopy), StringAddress(driver.snapshot));
  // The console line end after the cursor went back to row 12, column 40.
  const pc::CursorPosition cursor = pc::GetCursor(machine().memory);
  EXPECT_EQ(cursor.row, 12);
  EXPECT_EQ(cursor.column, 0);
}

}  // namespace
