#include "driver/sql/engine/access_text.h"

#include <sqlite3.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "common/call_control.h"
#include "common/unicode.h"
#include "driver/sql/functions/function_support.h"

namespace herbal::driver::sql {
namespace {

enum class PatternSyntax { kLike, kAlike };

// One step of a compiled pattern.
struct PatternItem {
  enum class Kind { kAnyRun, kOne, kDigit, kLiteral, kClass };
  Kind kind = Kind::kLiteral;
  char32_t literal = 0;
  bool negated = false;
  std::vector<std::pair<char32_t, char32_t>> ranges;  // kClass: single characters have lo == hi
};

struct CompiledPattern {
  std::u16string source;
  PatternSyntax syntax = PatternSyntax::kLike;
  char32_t escape = 0;
  std::vector<PatternItem> items;
};

// The code points of UTF-16 text; a lone surrogate stands for itself.
std::u32string CodePoints(std::u16string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
}

std::u16string OneCharacter(char32_t c) {
  std::u16string s;
  if (c >= 0x10000) {
    s.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
    s.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
  } else {
    s.push_back(static_cast<char16_t>(c));
  }
  return s;
}

bool IsUnifiedHan(char32_t c) { return c >= 0x4E00 && c <= 0x9FFF; }

bool SameCharacter(char32_t a, char32_t b, const Collation& collation) {
  if (a == b) return true;
  if (u_foldCase(static_cast<UChar32>(a), U_FOLD_CASE_DEFAULT) ==
      u_foldCase(static_cast<UChar32>(b), U_FOLD_CASE_DEFAULT)) {
    return true;
  }
  // ASCII characters, and two ideographs of the main block, are equal to
  // the collation only when they fold alike.
  if ((a < 0x80 && b < 0x80) || (IsUnifiedHan(a) && IsUnifiedHan(b))) return false;
  return collation.Compare(OneCharacter(a), OneCharacter(b)) == 0;
}

bool InClass(const PatternItem& item, char32_t c, const Collation& collation) {
  for (const auto& [lo, hi] : item.ranges) {
    if (lo == hi) {
      if (SameCharacter(lo, c, collation)) return true;
    } else {
      const std::u16string one = OneCharacter(c);
      if (collation.Compare(OneCharacter(lo), one) <= 0 &&
          collation.Compare(one, OneCharacter(hi)) <= 0) {
        return true;
      }
    }
  }
  return false;
}

bool ItemMatches(const PatternItem& item, char32_t c, const Collation& collation) {
  switch (item.kind) {
    case PatternItem::Kind::kOne:
      return true;
    case PatternItem::Kind::kDigit:
      return c >= '0' && c <= '9';
    case PatternItem::Kind::kLiteral:
      return SameCharacter(item.literal, c, collation);
    case PatternItem::Kind::kClass:
      return InClass(item, c, collation) != item.negated;
    case PatternItem::Kind::kAnyRun:
      return false;
  }
  return false;
}

Status Invalid(std::u16string_view pattern, const char* why) {
  return Status::InvalidArgument("invalid LIKE pattern: '" + Utf16ToUtf8(pattern) + "': " + why);
}

Status Compile(std::u16string_view pattern, PatternSyntax syntax, char32_t escape,
               CompiledPattern* out) {
  out->source.assign(pattern);
  out->syntax = syntax;
  out->escape = escape;
  out->items.clear();
  const std::u32string p = CodePoints(pattern);
  const bool like = syntax == PatternSyntax::kLike;
  for (size_t i = 0; i < p.size(); ++i) {
    char32_t c = p[i];
    PatternItem item;
    if (escape != 0 && c == escape) {
      if (i + 1 == p.size()) return Invalid(pattern, "the escape character ends the pattern");
      item.literal = p[++i];
    } else if (c == '%' || (like && c == '*')) {
      // Runs of any-run items are one.
      if (!out->items.empty() && out->items.back().kind == PatternItem::Kind::kAnyRun) continue;
      item.kind = PatternItem::Kind::kAnyRun;
    } else if (c == '_' || (like && c == '?')) {
      item.kind = PatternItem::Kind::kOne;
    } else if (like && c == '#') {
      item.kind = PatternItem::Kind::kDigit;
    } else if (c == '[') {
      size_t j = i + 1;
      item.kind = PatternItem::Kind::kClass;
      if (j < p.size() && (p[j] == (like ? U'!' : U'^'))) {
        item.negated = true;
        ++j;
      }
      bool closed = false;
      for (; j < p.size(); ++j) {
        if (p[j] == ']') {
          closed = true;
          break;
        }
        if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != ']') {
          item.ranges.emplace_back(p[j], p[j + 2]);
          j += 2;
        } else {
          item.ranges.emplace_back(p[j], p[j]);
        }
      }
      if (!closed) return Invalid(pattern, "a [ is not closed");
      i = j;
      // "[]" stands for no character at all.
      if (item.ranges.empty() && !item.negated) continue;
    } else {
      item.literal = c;
    }
    out->items.push_back(std::move(item));
  }
  return Status::OK();
}

enum class MatchResult { kNo, kYes, kStopped };

// Matching with one remembered any-run: every other item matches exactly one
// character, so the last any-run is the only one worth retrying. That is
// text x pattern steps at worst, so the call's control is asked at each.
MatchResult Match(const CompiledPattern& pattern, std::u16string_view text,
                  const Collation& collation) {
  const std::u32string t = CodePoints(text);
  const std::vector<PatternItem>& items = pattern.items;
  size_t p = 0, i = 0;
  size_t star = SIZE_MAX, mark = 0;
  while (i < t.size()) {
    if (ShouldStopCall()) return MatchResult::kStopped;
    if (p < items.size() && items[p].kind != PatternItem::Kind::kAnyRun &&
        ItemMatches(items[p], t[i], collation)) {
      ++p;
      ++i;
    } else if (p < items.size() && items[p].kind == PatternItem::Kind::kAnyRun) {
      star = p++;
      mark = i;
    } else if (star != SIZE_MAX) {
      p = star + 1;
      i = ++mark;
    } else {
      return MatchResult::kNo;
    }
  }
  while (p < items.size() && items[p].kind == PatternItem::Kind::kAnyRun) ++p;
  return p == items.size() ? MatchResult::kYes : MatchResult::kNo;
}

void ResultMatch(sqlite3_context* context, MatchResult result) {
  if (result == MatchResult::kStopped) {
    sqlite3_result_error(context, kCallStoppedMessage, -1);
    sqlite3_result_error_code(context, SQLITE_INTERRUPT);
    return;
  }
  sqlite3_result_int(context, result == MatchResult::kYes ? 1 : 0);
}

struct FunctionData {
  const Collation* const* collation;
  PatternSyntax syntax;
};

void Like(sqlite3_context* context, int argc, sqlite3_value** argv) {
  const auto* data = static_cast<const FunctionData*>(sqlite3_user_data(context));
  for (int i = 0; i < argc; ++i) {
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return;  // NULL
  }
  char32_t escape = 0;
  if (argc == 3) {
    std::u32string e = CodePoints(internal::ValueText16(argv[2]));
    if (e.size() != 1) {
      sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
      return;
    }
    escape = e[0];
  }
  const std::u16string_view pattern = internal::ValueText16(argv[0]);
  const int limit =
      sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1);
  if (pattern.size() > static_cast<size_t>(limit)) {
    sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
    return;
  }
  const auto* cached = static_cast<const CompiledPattern*>(sqlite3_get_auxdata(context, 0));
  if (cached != nullptr && cached->source == pattern && cached->escape == escape &&
      cached->syntax == data->syntax) {
    ResultMatch(context, Match(*cached, internal::ValueText16(argv[1]), **data->collation));
    return;
  }
  auto fresh = std::make_unique<CompiledPattern>();
  Status s = Compile(pattern, data->syntax, escape, fresh.get());
  if (!s.ok()) {
    sqlite3_result_error(context, s.message().c_str(), -1);
    return;
  }
  ResultMatch(context, Match(*fresh, internal::ValueText16(argv[1]), **data->collation));
  // Kept for the next row while the pattern stays the same; SQLite may free
  // it at once, so nothing uses it after this call.
  sqlite3_set_auxdata(context, 0, fresh.release(),
                      [](void* p) { delete static_cast<CompiledPattern*>(p); });
}

// An exception never unwinds through SQLite: it becomes the function's error.
void LikeFunction(sqlite3_context* context, int argc, sqlite3_value** argv) noexcept {
  try {
    Like(context, argc, argv);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(context);
  } catch (...) {
    sqlite3_result_error(context, "internal error in LIKE", -1);
  }
}

int CompareText(void* arg, int length_a, const void* a, int length_b, const void* b) noexcept {
  if (length_a == length_b && std::memcmp(a, b, static_cast<size_t>(length_a)) == 0) return 0;
  const Collation& collation = **static_cast<const Collation* const*>(arg);
  try {
    return collation.Compare(
        std::u16string_view(static_cast<const char16_t*>(a), static_cast<size_t>(length_a) / 2),
        std::u16string_view(static_cast<const char16_t*>(b), static_cast<size_t>(length_b) / 2));
  } catch (...) {
    // A collation cannot fail: without memory for its keys the code units
    // decide, so the order stays consistent.
    const int common = std::min(length_a, length_b);
    const int order = std::memcmp(a, b, static_cast<size_t>(common));
    return order != 0 ? order : length_a - length_b;
  }
}

}  // namespace

Status RegisterAccessText(sqlite3* db, const Collation* const* collation) {
  int rc = sqlite3_create_collation_v2(db, kCollationName, SQLITE_UTF16_ALIGNED,
                                       const_cast<void*>(static_cast<const void*>(collation)),
                                       CompareText, nullptr);
  // The function data lives as long as the connection: SQLite frees it.
  struct Function {
    const char* name;
    PatternSyntax syntax;
  };
  for (const Function& f :
       {Function{"like", PatternSyntax::kLike}, Function{"alike", PatternSyntax::kAlike},
        Function{"regexp", PatternSyntax::kAlike}}) {
    for (int args : {2, 3}) {
      if (rc != SQLITE_OK) break;
      auto* data = new FunctionData{collation, f.syntax};
      rc = sqlite3_create_function_v2(
          db, f.name, args, SQLITE_UTF16 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, data,
          LikeFunction, nullptr, nullptr, [](void* p) { delete static_cast<FunctionData*>(p); });
    }
  }
  if (rc != SQLITE_OK) {
    return Status::InvalidArgument(std::string("cannot register Access's text rules: ") +
                                   sqlite3_errmsg(db));
  }
  return Status::OK();
}

}  // namespace herbal::driver::sql
