// The maker of the program, as the status bar and the About dialog name it.
#ifndef HERBAL_PROGRAM_MAKER_H_
#define HERBAL_PROGRAM_MAKER_H_

namespace herbal::program {

inline constexpr char16_t kMakerName[] = u"Tavrel软件工作室";
inline constexpr char16_t kMakerTelephone[] = u"0571-8555-0136";
inline constexpr char16_t kMakerWebAddress[] = u"www.tavrel.example";

}  // namespace herbal::program

#endif  // HERBAL_PROGRAM_MAKER_H_
