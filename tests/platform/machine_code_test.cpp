// Far calls into machine code held in a byte string: what the routine sees on its stack,
// where it is entered, and the calls that cannot finish.
#include "platform/machine_code.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/pc/program_memory.h"
#include "platform/real_mode.h"
#include "platform/strings.h"
#include "tests/platform/session_fixture.h"

namespace {

using testing_support::ErrorCodeOf;

class MachineCodeTest : public testing_support::SessionTest {
 protected:
  void SetUp() override { Start(); }
  ByteString Code(const std::string& bytes) {
    ByteString code = NewString(static_cast<std::int16_t>(bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      SetStringByte(code, static_cast<std::int16_t>(i), static_cast<std::uint8_t>(bytes[i]));
    }
    return code;
  }
  // The routine with the addresses of a and b as its arguments.
  void Call(const ByteString& code) {
    SetDataWord(entry, StringAddress(code));
    CallAbsolute({a.address, b.address, entry.address});
  }

  static inline const DataWord a = ReserveDataWord();
  static inline const DataWord b = ReserveDataWord();
  static inline const DataWord entry = ReserveDataWord();
};

// push bp; mov bp,sp; mov bx,[bp+8]; mov ax,[bx]; mov bx,[bp+6]; mov [bx],ax; pop bp; retf 4:
// the first argument's variable copied into the second's.
const std::string kCopyFirstToSecond(
    "\x55\x8B\xEC\x8B\x5E\x08\x8B\x07\x8B\x5E\x06\x89\x07\x5D\xCA\x04\x00", 17);

TEST_F(MachineCodeTest, RoutineSeesItsArgumentsFirstHighestAndReturns) {
  const ByteString code = Code(kCopyFirstToSecond);
  SetDataWord(a, 0xBEEF);
  SetDataWord(b, 0);
  SetSegment(DataSegment());
  Call(code);
  EXPECT_EQ(DataWordValue(b), 0xBEEF);
  EXPECT_EQ(DataWordValue(entry), StringAddress(code)) << "the entry offset's variable untouched";
  // The routine's stack is a fresh one each call: a second call works the same.
  SetDataWord(a, 0x0102);
  Call(code);
  EXPECT_EQ(DataWordValue(b), 0x0102);
}

TEST_F(MachineCodeTest, EnteredAtTheCurrentSegment) {
  const ByteString code = Code(kCopyFirstToSecond);
  // At the same offset of another segment, a routine that only returns (retf 4).
  const std::uint16_t other = 0x2000;
  for (std::uint16_t i = 0; i < 17; ++i) {
    const std::uint8_t byte = i == 0 ? 0xCA : i == 1 ? 0x04 : 0x00;
    pc::WriteByte(machine().memory, other, static_cast<std::uint16_t>(StringAddress(code) + i),
                  byte);
  }
  SetDataWord(a, 0x7777);
  SetDataWord(b, 0x1111);
  SetSegment(other);
  Call(code);
  EXPECT_EQ(DataWordValue(b), 0x1111) << "the routine in the data segment ran instead";
}

TEST_F(MachineCodeTest, CallsThatCannotFinishFailWithIllegalFunctionCall) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"an opcode the core lacks (HLT)", std::string("\x90\xF4\xCA\x04\x00", 5)},
      {"an endless loop", std::string("\xEB\xFE", 2)},
  };
  SetSegment(DataSegment());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ByteString code = Code(c.bytes);
    EXPECT_EQ(ErrorCodeOf([&] { Call(code); }), IllegalFunctionCall);
  }
  EXPECT_EQ(ErrorCodeOf([] { CallAbsolute({}); }), IllegalFunctionCall) << "no entry offset";
}

}  // namespace
