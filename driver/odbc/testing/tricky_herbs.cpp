#include "driver/odbc/testing/tricky_herbs.h"

namespace herbal::odbc::testing {
namespace {

herbal::testing::HerbRow Herb(const char* type, const char* name, const char* classification) {
  herbal::testing::HerbRow row{type, name, {}};
  row.details[0] = classification;
  return row;
}

}  // namespace

std::string LongMemo() {
  std::string memo;
  for (int i = 0; memo.size() < (1u << 20); ++i) {
    memo += "麻黄𠀀";
    memo += static_cast<char>('a' + i % 26);
    if (i % 7 == 0) memo += "\r\n";
  }
  return memo;
}

std::string LongBmpMemo() {
  std::string memo;
  for (int i = 0; memo.size() < 300000; ++i) {
    memo += "白芷";
    memo += static_cast<char>('a' + i % 26);
    if (i % 5 == 0) memo += "\r\n";
  }
  return memo;
}

const std::vector<herbal::testing::HerbRow>& TrickyHerbRows() {
  static const auto* rows = [] {
    auto ma = Herb("解表药", "麻黄", "发散风寒药");
    ma.details[1] = "Ephedra";
    ma.details[10] = "";            // 功能主治 empty, not NULL
    ma.details[11] = std::nullopt;  // 附注 NULL
    auto big = Herb("解表药", "紫苏", "发散风寒药");
    big.details[11] = LongMemo();
    auto bmp = Herb("解表药", "白芷", "发散风寒药");
    bmp.details[11] = LongBmpMemo();
    auto quoted = Herb(kQuoted, kQuotedHerb, "引号");
    quoted.details[4] = "第一行\r\n第二行 \"引\" 'x'";
    return new std::vector<herbal::testing::HerbRow>{ma,
                                                     Herb("解表药", "桂枝", "发散风寒药"),
                                                     big,
                                                     bmp,
                                                     quoted,
                                                     Herb(kBroken, kBrokenHerb, "换行"),
                                                     Herb(kAsciiCategory, kAsciiHerb, "ASCII")};
  }();
  return *rows;
}

void WriteTrickyHerbs(const std::filesystem::path& path) {
  herbal::testing::WriteHerbalDatabase(
      path,
      {herbal::testing::CategoryTable({"解表药", kQuoted, kBroken, "清热药", kAsciiCategory}),
       herbal::testing::ContentTable(TrickyHerbRows())},
      kPassword);
}

}  // namespace herbal::odbc::testing
