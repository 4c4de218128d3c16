// The program icon: 32 x 32 pixels, 16 colours, a bright green cross
// between two leafy green sprigs on a transparent background.
#ifndef HERBAL_PROGRAM_PROGRAMICON_H_
#define HERBAL_PROGRAM_PROGRAMICON_H_

namespace herbal::program {

// XPM text with static storage.
const char* const* ProgramIconXpm();

}  // namespace herbal::program

#endif  // HERBAL_PROGRAM_PROGRAMICON_H_
