// A small herbal database in the shipped database's schema whose text lies
// mostly beyond the BMP: Text columns filled to their declared length with
// surrogate pairs (a Text(255) value takes 255 UTF-16 units and 508 bytes
// of UTF-8), BMP Chinese at full length (765 bytes), memos of some 30 000
// units with astral characters on every kind of piece boundary, NULLs and
// empty text. Written with its CSV sources beside it, so that the client
// checks compare with them as they do with data/ for the shipped database.
#ifndef HERBAL_DRIVER_ODBC_TESTING_ASTRAL_HERBS_H_
#define HERBAL_DRIVER_ODBC_TESTING_ASTRAL_HERBS_H_

#include <filesystem>

namespace herbal::odbc::testing {

inline constexpr char kAstralPassword[] = "𠀀-astral-9";

// Writes `directory`/TR_QORVA.schema (a copy of `schema`, the shipped
// schema), EH_QORVA_TYPE.csv, EH_QORVA_CONTENT.csv and TR_QORVA.mdb (with
// kAstralPassword). Fails the calling test on an error.
void WriteAstralHerbs(const std::filesystem::path& schema, const std::filesystem::path& directory);

}  // namespace herbal::odbc::testing

#endif  // HERBAL_DRIVER_ODBC_TESTING_ASTRAL_HERBS_H_
