// The herbal database the driver's tests use: categories and herb names with
// apostrophes, double quotes, characters beyond the BMP and line breaks, a
// NULL and an empty value, and a memo of about 1 MB, written by our writer
// with the program's default password.
#ifndef HERBAL_DRIVER_ODBC_TESTING_TRICKY_HERBS_H_
#define HERBAL_DRIVER_ODBC_TESTING_TRICKY_HERBS_H_

#include <filesystem>
#include <string>
#include <vector>

#include "testing/herbal_fixture.h"

namespace herbal::odbc::testing {

inline constexpr char kPassword[] = "031-47273916";
inline constexpr char kQuoted[] = "O'Neil's \"草\"";        // a category
inline constexpr char kQuotedHerb[] = "it's \"𠀀\"";        // its herb
inline constexpr char kBroken[] = "甲\r\n乙";               // a category
inline constexpr char kBrokenHerb[] = "丙\n丁";             // its herb
inline constexpr char kAsciiCategory[] = "Pi's \"roots\"";  // for clients without
inline constexpr char kAsciiHerb[] = "Bob's \"root\"";      // Unicode text

inline constexpr char kCategoryQuery[] = "Select TYPE From EH_QORVA_TYPE order by TYPE ";
inline constexpr char kHerbQuery[] =
    "Select TYPE,药物名称 From EH_QORVA_CONTENT where TYPE=? order by 药物名称";
inline constexpr char kEntryQuery[] = "Select * From EH_QORVA_CONTENT where Type=? and 药物名称=?";

// About 1 MB of text whose astral characters fall on every kind of chunk
// boundary: the 附注 of 解表药/紫苏.
std::string LongMemo();
// About 300 KB of text inside the BMP: the 附注 of 解表药/白芷.
std::string LongBmpMemo();

// The herb rows written, in table order.
const std::vector<herbal::testing::HerbRow>& TrickyHerbRows();

// Writes the database (fails the calling test on a writer error).
void WriteTrickyHerbs(const std::filesystem::path& path);

}  // namespace herbal::odbc::testing

#endif  // HERBAL_DRIVER_ODBC_TESTING_TRICKY_HERBS_H_
