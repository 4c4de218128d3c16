#include "program/Browsing.h"

#include "common/SysUtils.h"

namespace herbal::program {
namespace {

bool IsBlankOrControl(char byte) { return static_cast<unsigned char>(byte) <= 0x20; }

template <size_t N>
std::array<AnsiString, N> InCodePage936(const std::array<std::u16string_view, N>& texts) {
  std::array<AnsiString, N> result;
  for (size_t i = 0; i < N; ++i) result[i] = Utf16ToGb18030(texts[i]);
  return result;
}

}  // namespace

AnsiString Trimmed(std::string_view text) {
  while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
  return AnsiString(text);
}

AnsiString OutlineText(const std::vector<CategoryLines>& categories) {
  AnsiString text;
  // The tree loader ends the text at a NUL: one inside a name shows as a
  // blank, so every later line still reaches the tree.
  auto append_name = [&text](const AnsiString& name) {
    for (char byte : name) text += byte == '\0' ? ' ' : byte;
  };
  for (const CategoryLines& category : categories) {
    append_name(category.category);
    text += "\r\n";
    for (const AnsiString& herb : category.herbs) {
      text += '\t';
      append_name(herb);
      text += "\r\n";
    }
  }
  return text;
}

const std::array<AnsiString, kDetailColumnCount>& DetailColumns() {
  static const auto columns = InCodePage936<kDetailColumnCount>(
      {u"药物名称", u"类别", u"英文名称", u"别名", u"来源", u"植物形态1", u"植物形态2", u"生长地",
       u"采制", u"化学成分", u"性味", u"功能主治", u"附注"});
  return columns;
}

const std::array<AnsiString, 12>& DetailLabels() {
  static const auto labels = InCodePage936<12>(
      {u"【药物名称】：", u"【类    别】：", u"【英文名称】：", u"【别    名】：",
       u"【来    源】：", u"【植物形态】：", u"【生 长 地】：", u"【采    制】：",
       u"【化学成分】：", u"【性    味】：", u"【功能主治】：", u"【附    注】："});
  return labels;
}

AnsiString DetailText(const std::array<AnsiString, kDetailColumnCount>& values) {
  const auto& labels = DetailLabels();
  AnsiString text;
  size_t column = 0;
  for (size_t section = 0; section < labels.size(); ++section) {
    if (section > 0) text += "\r\n\r\n";
    text += labels[section];
    text += values[column++];
    if (section == 5) text += values[column++];  // plant morphology, two parts
  }
  return text;
}

}  // namespace herbal::program
