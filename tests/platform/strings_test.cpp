// The program's byte strings: their data in the data segment's string space, copies,
// appending, the space running out and coming back, and strings outliving their run.
#include "platform/strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/program_memory.h"
#include "tests/platform/session_fixture.h"

namespace {

using testing_support::ErrorCodeOf;

class StringsTest : public testing_support::SessionTest {
 protected:
  void SetUp() override { Start(); }
  ByteString FromBytes(const std::string& bytes) {
    // The string gets its full length first and is then filled byte by byte, so the content may
    // include zero bytes. The length must fit in 16 signed bits.
    ByteString string = NewString(static_cast<std::int16_t>(bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      SetStringByte(string, static_cast<std::int16_t>(i), static_cast<std::uint8_t>(bytes[i]));
    }
    return string;
  }
  // The string's bytes as the machine sees them at DS:address.
  std::string InMemory(const ByteString& string) {
    // Goes to machine memory through the string's address instead of StringContents, so comparing
    // the two shows that the data really is where the address says.
    std::string bytes;
    for (std::int16_t i = 0; i < StringLength(string); ++i) {
      bytes +=
          static_cast<char>(pc::ReadByte(machine().memory, pc::kProgramDataSegment,
                                         static_cast<std::uint16_t>(StringAddress(string) + i)));
    }
    return bytes;
  }
  // Counts the bytes taken in the current run's string space; each Start begins a new run.
  std::uint32_t UsedBytes() const { return session.strings->usedBytes; }
};

TEST_F(StringsTest, DataLivesInTheStringSpaceOfTheDataSegment) {
  // The explicit length of 6 is needed because the first byte is zero.
  const std::string bytes("\x00\x01\xFF\x80 z", 6);
  const ByteString a = FromBytes(bytes);
  const ByteString b = NewString(300);
  EXPECT_EQ(StringLength(a), 6);
  EXPECT_EQ(StringContents(a), bytes);
  EXPECT_EQ(InMemory(a), bytes);
  EXPECT_EQ(StringContents(b), std::string(300, '\0'));
  for (const ByteString* s : {&a, &b}) {
    EXPECT_GE(StringAddress(*s), pc::kStringSpaceStart);
    // The end of the space is exclusive: a string may finish exactly at it.
    EXPECT_LE(StringAddress(*s) + StringLength(*s), pc::kStringSpaceEnd);
  }
  // Either string may come first, as the test does not fix the order of allocation.
  EXPECT_TRUE(StringAddress(a) + 6 <= StringAddress(b) ||
              StringAddress(b) + 300 <= StringAddress(a))
      << "the two strings' data overlap";
  // An empty string has no data, and its address reads as 0.
  const ByteString empty = NewString(0);
  EXPECT_EQ(StringLength(empty), 0);
  EXPECT_EQ(StringAddress(empty), 0);
}

TEST_F(StringsTest, CopyIsIndependent) {
  ByteString original = FromBytes("snapshot");
  ByteString copy = CopyString(original);
  EXPECT_NE(StringAddress(copy), StringAddress(original));
  // Each string is changed in a different place, so shared data would show up in both comparisons.
  SetStringByte(copy, 0, 'S');
  SetStringByte(original, 7, 'T');
  EXPECT_EQ(StringContents(original), "snapshoT");
  EXPECT_EQ(StringContents(copy), "Snapshot");
}

TEST_F(StringsTest, AppendAndLongBytes) {
  ByteString string;
  // A long is stored low byte first: 8BEC8B55h becomes 55h 8Bh ECh 8Bh. The first append also
  // starts from a default-constructed, empty string.
  AppendString(string, LongToBytes(0x8BEC8B55));
  AppendString(string, LongToBytes(0x0F8B125E));
  EXPECT_EQ(StringContents(string), "\x55\x8B\xEC\x8B\x5E\x12\x8B\x0F");
  EXPECT_EQ(InMemory(string), StringContents(string));
  AppendString(string, ByteString{});
  EXPECT_EQ(StringLength(string), 8);
}

TEST_F(StringsTest, BadLengthsAndIndexes) {
  EXPECT_EQ(ErrorCodeOf([] { NewString(-1); }), IllegalFunctionCall);
  ByteString s = FromBytes("ab");
  // "ab" has the valid indexes 0 and 1, so 2 is the first one past the end.
  EXPECT_EQ(ErrorCodeOf([&] { StringByte(s, 2); }), IllegalFunctionCall);
  EXPECT_EQ(ErrorCodeOf([&] { StringByte(s, -1); }), IllegalFunctionCall);
  EXPECT_EQ(ErrorCodeOf([&] { SetStringByte(s, 2, 0); }), IllegalFunctionCall);
  ByteString longest = NewString(kMaxStringLength);
  // 32767 + 2 bytes would exceed the longest length. This is reported as lack of string space, not
  // as an illegal call like the bad indexes above.
  EXPECT_EQ(ErrorCodeOf([&] { AppendString(longest, s); }), OutOfStringSpace);
  EXPECT_EQ(StringLength(longest), kMaxStringLength) << "a failed append leaves the string";
}

TEST_F(StringsTest, SpaceRunsOutAndComesBackWhenStringsGo) {
  // The next checks rely on this: if two longest strings fitted, the second request would succeed.
  ASSERT_LT(pc::kStringSpaceBytes, 2u * 32767u) << "two longest strings must not fit";
  {
    const ByteString first = NewString(kMaxStringLength);
    EXPECT_EQ(ErrorCodeOf([] { NewString(kMaxStringLength); }), OutOfStringSpace);
    EXPECT_EQ(UsedBytes(), 32767u) << "the failed string took nothing";
  }
  // The block's end destroyed the first string, which gave its bytes back.
  EXPECT_EQ(UsedBytes(), 0u);
  const ByteString again = NewString(kMaxStringLength);
  EXPECT_EQ(StringLength(again), kMaxStringLength);

  // A gap left by a string that went is used again by one that fits it exactly.
  ByteString a = NewString(100);
  const ByteString b = NewString(100);
  const std::uint16_t gap = StringAddress(a);
  // Assigning an empty string releases the 100 bytes a held, while b keeps its own.
  a = ByteString{};
  const ByteString c = NewString(100);
  EXPECT_EQ(StringAddress(c), gap);
  // The three strings still alive are again with 32767 bytes, and b and c with 100 each.
  EXPECT_EQ(UsedBytes(), 32767u + 200u);
}

TEST_F(StringsTest, MovingAStringKeepsItsData) {
  ByteString a = FromBytes("cells");
  const std::uint16_t address = StringAddress(a);
  std::vector<ByteString> strings;
  // Moving hands over the data without copying it, so the address noted above must still hold
  // afterwards, and a reads as empty.
  strings.push_back(std::move(a));
  strings.push_back(NewString(10));
  strings.push_back(NewString(10));  // the vector reallocates; the data stays put
  EXPECT_EQ(StringAddress(strings[0]), address);
  EXPECT_EQ(StringContents(strings[0]), "cells");
  EXPECT_EQ(StringLength(a), 0);
  // 5 + 10 + 10 bytes: neither the move nor the vector's growth left a second copy behind.
  EXPECT_EQ(UsedBytes(), 25u);
}

TEST_F(StringsTest, StringsOfAnEarlierRunReadAsEmpty) {
  ByteString old = FromBytes("earlier run");
  // Starting again begins a new run with its own string space while old still exists from the
  // previous one.
  Start();
  EXPECT_EQ(StringLength(old), 0);
  EXPECT_EQ(StringAddress(old), 0);
  const ByteString fresh = NewString(kMaxStringLength);
  old = ByteString{};  // gives nothing back to this run's space
  EXPECT_EQ(UsedBytes(), 32767u);
  // Had the old string's 11 bytes been subtracted from this run's count, the count above would be
  // too low. The space must also still be too full for another longest string.
  EXPECT_EQ(ErrorCodeOf([] { NewString(kMaxStringLength); }), OutOfStringSpace);
}

}  // namespace
