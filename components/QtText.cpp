#include "components/QtText.h"

#include "common/SysUtils.h"

QString ToQString(const AnsiString& text) {
  std::u16string wide = herbal::Gb18030ToUtf16(text);
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

AnsiString ToAnsiString(const QString& text) {
  return herbal::Utf16ToGb18030(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                    static_cast<size_t>(text.size())));
}
