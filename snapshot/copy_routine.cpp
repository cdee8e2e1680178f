// The routine, for the seven variables whose near addresses are on the stack (count highest):
//   push bp / mov bp,sp
//   load CX = count, SI = source offset, AX = source step, ES = destination segment,
//     DI = destination offset, DX = destination step, each through its variable's address
//   push ds / DS = source segment
//   while CX >= 1: BL = DS:[SI]; ES:[DI] = BL; SI += AX; DI += DX; CX -= 1
//   pop ds / pop bp / retf 14
#include "snapshot/copy_routine.h"

#include <utility>

ByteString CopyRoutineImage;
std::int32_t copyRoutineBuilds = 0;

namespace {

// Four bytes each, low byte first.
constexpr std::uint32_t CopyRoutineWords[16] = {
    0x8BEC8B55, 0x0F8B125E, 0x8B0E5E8B, 0x0C5E8B37, 0x5E8B078B, 0x8B078E0A, 0x3F8B085E, 0x8B065E8B,
    0x5E8B1E17, 0x831F8E10, 0x0C7201F9, 0x88261C8A, 0x03F0031D, 0xEFEB49FA, 0x0ECA5D1F, 0x00000000,
};

}  // namespace

void BuildCopyRoutine() {
  ByteString image;
  for (std::int16_t i = 0; i < 8; ++i) {
    AppendString(image, LongToBytes(CopyRoutineWords[i]));
  }
  for (std::int16_t i = 8; i < 16; ++i) {
    AppendString(image, LongToBytes(CopyRoutineWords[i]));
  }
  CopyRoutineImage = std::move(image);
  copyRoutineBuilds = copyRoutineBuilds + 1;
}
