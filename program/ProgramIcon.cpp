#include "program/ProgramIcon.h"

#include "program/pictures/program_icon.xpm"

namespace herbal::program {

const char* const* ProgramIconXpm() { return program_icon_xpm; }

}  // namespace herbal::program
