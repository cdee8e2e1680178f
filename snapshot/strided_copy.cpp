/*
 * Runs the copy routine with its arguments passed by reference: the values go into reserved words
 * of the data segment, and the call hands over the words' near addresses. One set of words serves
 * all calls, so a call overwrites what the one before left there.
 */
#include "snapshot/strided_copy.h"

#include "platform/machine_code.h"
#include "platform/real_mode.h"
#include "snapshot/copy_routine.h"

namespace {

// The routine's parameters and its entry offset, in the data segment where it finds them.
struct StridedCopyVariables {
  DataWord count = ReserveDataWord();
  DataWord sourceSegment = ReserveDataWord();
  DataWord sourceOffset = ReserveDataWord();
  DataWord sourceStep = ReserveDataWord();
  DataWord destinationSegment = ReserveDataWord();
  DataWord destinationOffset = ReserveDataWord();
  DataWord destinationStep = ReserveDataWord();
  DataWord entryOffset = ReserveDataWord();
};

StridedCopyVariables stridedCopy;

}  // namespace

void StridedCopy(const std::uint16_t& count, const std::uint16_t& sourceSegment,
                 const std::uint16_t& sourceOffset, const std::uint16_t& sourceStep,
                 const std::uint16_t& destinationSegment, const std::uint16_t& destinationOffset,
                 const std::uint16_t& destinationStep) {
  SetDataWord(stridedCopy.count, count);
  SetDataWord(stridedCopy.sourceSegment, sourceSegment);
  SetDataWord(stridedCopy.sourceOffset, sourceOffset);
  SetDataWord(stridedCopy.sourceStep, sourceStep);
  SetDataWord(stridedCopy.destinationSegment, destinationSegment);
  SetDataWord(stridedCopy.destinationOffset, destinationOffset);
  SetDataWord(stridedCopy.destinationStep, destinationStep);
  // The routine runs where its image lies: in the data segment, at the string's data.
  SetSegment(DataSegment());
  // Looked up at each call, so it follows the image if that is built again. An image not yet built
  // would give 0, which is not the routine's entry.
  SetDataWord(stridedCopy.entryOffset, StringAddress(CopyRoutineImage));
  // The order is the routine's stack layout: count comes first and lies highest, at BP+12h,
  // destinationStep at BP+6. Its retf 14 drops these seven two-byte addresses; the entry offset
  // comes last and is not among them.
  CallAbsolute({stridedCopy.count.address, stridedCopy.sourceSegment.address,
                stridedCopy.sourceOffset.address, stridedCopy.sourceStep.address,
                stridedCopy.destinationSegment.address, stridedCopy.destinationOffset.address,
                stridedCopy.destinationStep.address, stridedCopy.entryOffset.address});
}
