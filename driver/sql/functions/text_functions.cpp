// Access's text functions and ODBC's string functions. Lengths and
// positions are in UTF-16 code units, as Access counts them.
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "driver/sql/functions/function_support.h"

namespace herbal::driver::sql::internal {
namespace {

constexpr int64_t kMaxUnits = std::numeric_limits<int32_t>::max();

bool AnyNull(int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i) {
    if (IsNull(argv[i])) return true;
  }
  return false;
}

// A length or position argument: a whole number in [min, 2^31 - 1].
bool CountArg(sqlite3_context* ctx, std::string_view fn, sqlite3_value* v, int64_t min,
              std::string_view what, int64_t* out) {
  if (IsNull(v)) {
    Fail(ctx, fn, "invalid use of Null");
    return false;
  }
  Number n;
  if (!NumberArg(ctx, fn, v, &n)) return false;
  double d = n.integer ? static_cast<double>(n.i) : std::nearbyint(n.d);
  if (d < static_cast<double>(min)) {
    Fail(ctx, fn, "invalid procedure call: " + std::string(what));
    return false;
  }
  if (d > static_cast<double>(kMaxUnits)) d = static_cast<double>(kMaxUnits);
  *out = static_cast<int64_t>(d);
  return true;
}

// Upper or lower case by Unicode's rules (the root locale).
template <bool kUpper>
void ChangeCase(sqlite3_context* ctx, sqlite3_value** argv) {
  if (IsNull(argv[0])) return;
  std::u16string text = TextArg(argv[0]);
  auto convert = [&](char16_t* dest, int32_t capacity, UErrorCode* status) {
    return kUpper ? u_strToUpper(dest, capacity, text.data(), static_cast<int32_t>(text.size()), "",
                                 status)
                  : u_strToLower(dest, capacity, text.data(), static_cast<int32_t>(text.size()), "",
                                 status);
  };
  UErrorCode status = U_ZERO_ERROR;
  int32_t needed = convert(nullptr, 0, &status);
  std::u16string out(static_cast<size_t>(needed), u'\0');
  status = U_ZERO_ERROR;
  convert(out.data(), needed, &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) {
    Fail(ctx, kUpper ? "UCase" : "LCase", u_errorName(status));
    return;
  }
  ResultText(ctx, out);
}
void UCase(sqlite3_context* ctx, int, sqlite3_value** argv) { ChangeCase<true>(ctx, argv); }
void LCase(sqlite3_context* ctx, int, sqlite3_value** argv) { ChangeCase<false>(ctx, argv); }

void Len(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return;
  sqlite3_result_int64(ctx, static_cast<int64_t>(TextArg(argv[0]).size()));
}

void Left(sqlite3_context* ctx, int, sqlite3_value** argv) {
  int64_t n;
  if (!CountArg(ctx, "Left", argv[1], 0, "the length is negative", &n)) return;
  if (IsNull(argv[0])) return;
  std::u16string text = TextArg(argv[0]);
  ResultText(ctx, std::u16string_view(text).substr(0, static_cast<size_t>(n)));
}

void Right(sqlite3_context* ctx, int, sqlite3_value** argv) {
  int64_t n;
  if (!CountArg(ctx, "Right", argv[1], 0, "the length is negative", &n)) return;
  if (IsNull(argv[0])) return;
  std::u16string text = TextArg(argv[0]);
  size_t keep = std::min(text.size(), static_cast<size_t>(n));
  ResultText(ctx, std::u16string_view(text).substr(text.size() - keep));
}

// Mid(text, start[, length]) and {fn SUBSTRING(...)}.
void Mid(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  int64_t start, length = kMaxUnits;
  if (!CountArg(ctx, "Mid", argv[1], 1, "the start must be 1 or more", &start)) return;
  if (argc > 2 && !CountArg(ctx, "Mid", argv[2], 0, "the length is negative", &length)) return;
  if (IsNull(argv[0])) return;
  std::u16string text = TextArg(argv[0]);
  size_t from = std::min(text.size(), static_cast<size_t>(start - 1));
  ResultText(ctx, std::u16string_view(text).substr(from, static_cast<size_t>(length)));
}

// The text with each character case-folded, unit for unit, so that
// positions in it are positions in the original.
std::u16string Folded(std::u16string_view text) {
  std::u16string out(text);
  for (size_t i = 0; i < out.size();) {
    UChar32 c;
    size_t start = i;
    U16_NEXT(out.data(), i, out.size(), c);
    UChar32 f = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    if (f != c && U16_LENGTH(f) == static_cast<int>(i - start)) {
      size_t j = start;
      U16_APPEND_UNSAFE(out.data(), j, f);
    }
  }
  return out;
}

// The 1-based position of `needle` in `haystack` from `start`, 0 if absent;
// `binary` compares code units, otherwise letter case is ignored.
int64_t Find(std::u16string_view haystack, std::u16string_view needle, int64_t start, bool binary) {
  if (static_cast<size_t>(start) > haystack.size()) return 0;
  if (needle.empty()) return start;
  std::u16string folded_haystack, folded_needle;
  if (!binary) {
    folded_haystack = Folded(haystack);
    folded_needle = Folded(needle);
    haystack = folded_haystack;
    needle = folded_needle;
  }
  // Boyer-Moore: linear in the text whatever the needle repeats, where a
  // plain search may compare the whole needle at every position.
  const auto from = haystack.begin() + (start - 1);
  const auto found =
      std::search(from, haystack.end(), std::boyer_moore_searcher(needle.begin(), needle.end()));
  return found == haystack.end() ? 0 : static_cast<int64_t>(found - haystack.begin()) + 1;
}

// InStr([start, ]text, sought[, compare]): compare 0 is binary; 1 (text) and
// 2 (database), as the default in a query, ignore letter case.
void InStr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  int64_t start = 1;
  int first = 0;
  if (argc >= 3) {
    if (!CountArg(ctx, "InStr", argv[0], 1, "the start must be 1 or more", &start)) return;
    first = 1;
  }
  bool binary = false;
  if (argc == 4) {
    int64_t compare;
    if (IsNull(argv[3])) return Fail(ctx, "InStr", "invalid use of Null");
    if (!WholeArg(ctx, "InStr", argv[3], -1, 2, &compare)) return;
    binary = compare == 0;
  }
  if (IsNull(argv[first]) || IsNull(argv[first + 1])) return;
  std::u16string haystack = TextArg(argv[first]), needle = TextArg(argv[first + 1]);
  if (haystack.empty()) return sqlite3_result_int(ctx, 0);
  sqlite3_result_int64(ctx, Find(haystack, needle, start, binary));
}

// {fn LOCATE(sought, text[, start])}.
void Locate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  int64_t start = 1;
  if (argc > 2 && !CountArg(ctx, "LOCATE", argv[2], 1, "the start must be 1 or more", &start)) {
    return;
  }
  if (IsNull(argv[0]) || IsNull(argv[1])) return;
  sqlite3_result_int64(ctx, Find(TextArg(argv[1]), TextArg(argv[0]), start, false));
}

// Trim, LTrim and RTrim remove spaces (U+0020) only, as Access does.
template <bool kLeft, bool kRight>
void TrimSpaces(sqlite3_context* ctx, sqlite3_value** argv) {
  if (IsNull(argv[0])) return;
  std::u16string text = TextArg(argv[0]);
  std::u16string_view s = text;
  while (kLeft && !s.empty() && s.front() == u' ') s.remove_prefix(1);
  while (kRight && !s.empty() && s.back() == u' ') s.remove_suffix(1);
  ResultText(ctx, s);
}
void Trim(sqlite3_context* ctx, int, sqlite3_value** argv) { TrimSpaces<true, true>(ctx, argv); }
void LTrim(sqlite3_context* ctx, int, sqlite3_value** argv) { TrimSpaces<true, false>(ctx, argv); }
void RTrim(sqlite3_context* ctx, int, sqlite3_value** argv) { TrimSpaces<false, true>(ctx, argv); }

void Repeat(sqlite3_context* ctx, std::u16string_view unit, int64_t count) {
  if (!FitsLength(ctx, count * static_cast<int64_t>(unit.size()))) return;
  std::u16string out;
  out.reserve(static_cast<size_t>(count) * unit.size());
  if (unit.size() == 1) {
    out.assign(static_cast<size_t>(count), unit[0]);
  } else {
    for (int64_t i = 0; i < count; ++i) {
      if (ShouldStopCall()) return StopFunction(ctx);
      out += unit;
    }
  }
  ResultText(ctx, out);
}

void Space(sqlite3_context* ctx, int, sqlite3_value** argv) {
  int64_t n;
  if (!CountArg(ctx, "Space", argv[0], 0, "the length is negative", &n)) return;
  Repeat(ctx, u" ", n);
}

// String(n, character): a character code (taken modulo 256, as Access) or
// the first character of a text.
void String(sqlite3_context* ctx, int, sqlite3_value** argv) {
  int64_t n;
  if (!CountArg(ctx, "String", argv[0], 0, "the length is negative", &n)) return;
  if (IsNull(argv[1])) return;
  std::u16string unit;
  if (sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
    std::u16string text = TextArg(argv[1]);
    if (text.empty()) {
      return Fail(ctx, "String", "invalid procedure call: the character is empty text");
    }
    unit = text.substr(0, U16_IS_LEAD(text[0]) && text.size() > 1 ? 2 : 1);
  } else {
    int64_t code;
    if (!WholeArg(ctx, "String", argv[1], 0, std::numeric_limits<int64_t>::max(), &code)) return;
    unit = std::u16string(1, static_cast<char16_t>(code % 256));
  }
  Repeat(ctx, unit, n);
}

// {fn REPEAT(text, n)}.
void RepeatFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(2, argv)) return;
  int64_t n;
  if (!CountArg(ctx, "REPEAT", argv[1], 0, "the count is negative", &n)) return;
  Repeat(ctx, TextArg(argv[0]), n);
}

// Chr(code) and {fn CHAR(code)}: the character with that Unicode code.
void Chr(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return Fail(ctx, "Chr", "invalid use of Null");
  int64_t code;
  if (!WholeArg(ctx, "Chr", argv[0], 0, 0x10FFFF, &code)) return;
  if (code >= 0xD800 && code <= 0xDFFF) {
    return Fail(ctx, "Chr",
                "invalid procedure call: " + std::to_string(code) + " is half of a surrogate pair");
  }
  char16_t units[2];
  size_t n = 0;
  U16_APPEND_UNSAFE(units, n, static_cast<UChar32>(code));
  ResultText(ctx, std::u16string_view(units, n));
}

// Asc(text) and {fn ASCII(text)}: the code of the first character.
void Asc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return Fail(ctx, "Asc", "invalid use of Null");
  std::u16string text = TextArg(argv[0]);
  if (text.empty()) return Fail(ctx, "Asc", "invalid procedure call: the text is empty");
  UChar32 c;
  size_t i = 0;
  U16_NEXT(text.data(), i, text.size(), c);
  sqlite3_result_int64(ctx, c);
}

// StrComp(a, b[, compare]): -1, 0 or 1 as a sorts before, with or after b;
// compare 0 compares code units, 1 and 2 (the default in a query) ignore
// letter case. Null when a or b is Null.
void StrComp(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  bool binary = false;
  if (argc == 3) {
    int64_t compare;
    if (IsNull(argv[2])) return Fail(ctx, "StrComp", "invalid use of Null");
    if (!WholeArg(ctx, "StrComp", argv[2], -1, 2, &compare)) return;
    binary = compare == 0;
  }
  if (IsNull(argv[0]) || IsNull(argv[1])) return;
  std::u16string a = TextArg(argv[0]), b = TextArg(argv[1]);
  if (!binary) {
    a = Folded(a);
    b = Folded(b);
  }
  const int c = a.compare(b);
  sqlite3_result_int(ctx, c < 0 ? -1 : c > 0 ? 1 : 0);
}

// ChrW(code): the UTF-16 unit `code` (-32768 to 65535; a negative code is
// the unit 65536 + code, as VBA's Integer holds it).
void ChrW(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return Fail(ctx, "ChrW", "invalid use of Null");
  int64_t code;
  if (!WholeArg(ctx, "ChrW", argv[0], -32768, 65535, &code)) return;
  if (code < 0) code += 65536;
  if (code >= 0xD800 && code <= 0xDFFF) {
    return Fail(ctx, "ChrW",
                "invalid procedure call: " + std::to_string(code) + " is half of a surrogate pair");
  }
  const char16_t unit = static_cast<char16_t>(code);
  ResultText(ctx, std::u16string_view(&unit, 1));
}

// AscW(text): the first UTF-16 unit, as VBA's Integer (units from 32768 on
// are negative: AscW("药") is -31889).
void AscW(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return Fail(ctx, "AscW", "invalid use of Null");
  std::u16string text = TextArg(argv[0]);
  if (text.empty()) return Fail(ctx, "AscW", "invalid procedure call: the text is empty");
  sqlite3_result_int(ctx, static_cast<int16_t>(text[0]));
}

// {fn INSERT(text, start, length, replacement)}.
void Insert(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(4, argv)) return;
  int64_t start, length;
  if (!CountArg(ctx, "INSERT", argv[1], 1, "the start must be 1 or more", &start) ||
      !CountArg(ctx, "INSERT", argv[2], 0, "the length is negative", &length)) {
    return;
  }
  std::u16string text = TextArg(argv[0]);
  size_t from = std::min(text.size(), static_cast<size_t>(start - 1));
  size_t count = std::min(text.size() - from, static_cast<size_t>(length));
  text.replace(from, count, TextArg(argv[3]));
  ResultText(ctx, text);
}

// {fn LENGTH(text)}: the length without trailing blanks.
void OdbcLength(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return;
  std::u16string text = TextArg(argv[0]);
  size_t n = text.size();
  while (n > 0 && text[n - 1] == u' ') --n;
  sqlite3_result_int64(ctx, static_cast<int64_t>(n));
}

// {fn OCTET_LENGTH(text)}: the bytes of the text as Access keeps it (UTF-16).
void OctetLength(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return;
  if (sqlite3_value_type(argv[0]) == SQLITE_BLOB) {
    return sqlite3_result_int64(ctx, sqlite3_value_bytes(argv[0]));
  }
  sqlite3_result_int64(ctx, 2 * static_cast<int64_t>(TextArg(argv[0]).size()));
}

// a & b: Null only when both are; numbers as CStr writes them.
void Concat(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0]) && IsNull(argv[1])) return;
  for (int i = 0; i < 2; ++i) {
    if (sqlite3_value_type(argv[i]) == SQLITE_BLOB) {
      return Fail(ctx, "&", "type mismatch: a binary value is not text");
    }
  }
  ResultText(ctx, TextArg(argv[0]) + TextArg(argv[1]));
}

constexpr FunctionDef kFunctions[] = {
    {"ucase", 1, true, UCase},
    {"lcase", 1, true, LCase},
    {"len", 1, true, Len},
    {"left", 2, true, Left},
    {"right", 2, true, Right},
    {"mid", 2, true, Mid},
    {"mid", 3, true, Mid},
    {"instr", 2, true, InStr},
    {"instr", 3, true, InStr},
    {"instr", 4, true, InStr},
    {"trim", 1, true, Trim},
    {"ltrim", 1, true, LTrim},
    {"rtrim", 1, true, RTrim},
    {"space", 1, true, Space},
    {"string", 2, true, String},
    {"chr", 1, true, Chr},
    {"asc", 1, true, Asc},
    {"ascw", 1, true, AscW},
    {"chrw", 1, true, ChrW},
    {"strcomp", 2, true, StrComp},
    {"strcomp", 3, true, StrComp},
    {"access_concat", 2, true, Concat},
    {"odbc_insert", 4, true, Insert},
    {"odbc_length", 1, true, OdbcLength},
    {"odbc_locate", 2, true, Locate},
    {"odbc_locate", 3, true, Locate},
    {"odbc_octet_length", 1, true, OctetLength},
    {"odbc_repeat", 2, true, RepeatFn},
};

}  // namespace

std::span<const FunctionDef> TextFunctions() { return kFunctions; }

}  // namespace herbal::driver::sql::internal
