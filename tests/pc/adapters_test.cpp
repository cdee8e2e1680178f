// The README's table of machines, read back from the adapter table through what the
// display and the command line ask of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/display.h"

namespace pc {
namespace {

TEST(AdapterTable, EachHasTheModesAndPagesOfTheMachineTable) {
  struct Row {
    Adapter adapter;
    bool has320x200;
    bool has640x350;
    std::vector<std::string> startModes;
    int pagesOf03h;       // 25 lines
    int pagesOfTallText;  // 03h with 43 or 50 lines, where the adapter has them
    int pagesOf01h;
  };
  const Row rows[] = {
      {Adapter::Vga, true, true, {"01h", "03h", "07h", "03h-43", "03h-50"}, 8, 4, 8},
      {Adapter::Ega, true, true, {"01h", "03h", "03h-43"}, 8, 4, 8},
      {Adapter::Ega200, true, false, {"01h", "03h"}, 8, 0, 8},
      {Adapter::Mcga, false, false, {"01h", "03h"}, 8, 0, 8},
      {Adapter::Cga, false, false, {"01h", "03h"}, 4, 0, 8},
      {Adapter::Hercules, false, false, {"07h"}, 1, 0, 0},
      {Adapter::Mda, false, false, {"07h"}, 1, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(FactsOf(row.adapter).name));
    EXPECT_EQ(CanShow(row.adapter, kMode320x200x16), row.has320x200);
    EXPECT_EQ(CanShow(row.adapter, kMode640x350x16), row.has640x350);
    std::vector<std::string> startModes;
    for (const TextModeName& mode : kTextModes) {
      if (CanShow(row.adapter, mode.bios, mode.rows)) startModes.emplace_back(mode.name);
    }
    EXPECT_EQ(startModes, row.startModes);
    const bool monochrome = row.startModes == std::vector<std::string>{"07h"};
    EXPECT_EQ(IsMonochrome(row.adapter), monochrome);
    EXPECT_EQ(PowerOnMode(row.adapter), monochrome ? kModeMono80x25 : kMode80x25);
    const VideoMode text = DescribeMode(monochrome ? kModeMono80x25 : kMode80x25);
    EXPECT_EQ(TextPages(row.adapter, text), row.pagesOf03h);
    if (row.pagesOfTallText > 0) {
      EXPECT_EQ(TextPages(row.adapter, DescribeMode(kMode80x25, 43)), row.pagesOfTallText);
      EXPECT_EQ(TextPages(row.adapter, DescribeMode(kMode80x25, 50)), row.pagesOfTallText);
    }
    if (row.pagesOf01h > 0) {
      EXPECT_EQ(TextPages(row.adapter, DescribeMode(kMode40x25)), row.pagesOf01h);
    }
    // Modes no adapter has at start: 40 columns in tall text, an unknown mode.
    EXPECT_FALSE(CanShow(row.adapter, kMode40x25, 43));
    EXPECT_FALSE(CanShow(row.adapter, 0x13));
  }
}

}  // namespace
}  // namespace pc
