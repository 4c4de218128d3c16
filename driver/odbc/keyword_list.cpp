#include "driver/odbc/keyword_list.h"

#include <cstring>

#include "common/ascii.h"
#include "driver/odbc/text.h"

namespace herbal::odbc {
namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

void KeywordList::AddPiece(std::string_view piece, bool continue_value) {
  size_t eq = piece.find('=');
  if (eq == std::string_view::npos) {
    if (continue_value && !pairs_.empty()) {
      pairs_.back().value += ';';
      pairs_.back().value += piece;
    }
    return;
  }
  std::string_view keyword = TrimBlanks(piece.substr(0, eq));
  if (keyword.empty()) return;
  pairs_.push_back({std::string(keyword), std::string(piece.substr(eq + 1))});
}

KeywordList KeywordList::FromConnectionString(std::string_view text) {
  KeywordList list;
  size_t i = 0;
  while (i < text.size()) {
    size_t eq = text.find('=', i);
    size_t semi = text.find(';', i);
    if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
      // A piece without '=': skip it.
      if (semi == std::string_view::npos) break;
      i = semi + 1;
      continue;
    }
    std::string_view keyword = TrimBlanks(text.substr(i, eq - i));
    size_t v = eq + 1;
    std::string value;
    if (v < text.size() && text[v] == '{') {
      size_t j = v + 1;
      while (j < text.size()) {
        if (text[j] == '}') {
          if (j + 1 < text.size() && text[j + 1] == '}') {
            value += '}';
            j += 2;
            continue;
          }
          break;
        }
        value += text[j++];
      }
      size_t end = text.find(';', j);
      i = end == std::string_view::npos ? text.size() : end + 1;
    } else {
      size_t end = text.find(';', v);
      value = std::string(
          text.substr(v, end == std::string_view::npos ? std::string_view::npos : end - v));
      i = end == std::string_view::npos ? text.size() : end + 1;
    }
    if (!keyword.empty()) list.pairs_.push_back({std::string(keyword), std::move(value)});
  }
  return list;
}

KeywordList KeywordList::FromAttributeList(const char* list) {
  KeywordList result;
  if (list == nullptr) return result;
  for (const char* entry = list; *entry != '\0'; entry += std::strlen(entry) + 1) {
    std::string_view rest(entry);
    bool first = true;
    while (true) {
      size_t semi = rest.find(';');
      std::string_view piece = rest.substr(0, semi);
      // Within one NUL-ended string a piece without '=' continues the value
      // before it; across strings it cannot. Empty pieces (a trailing ';')
      // carry nothing.
      if (!piece.empty()) result.AddPiece(piece, !first);
      first = false;
      if (semi == std::string_view::npos) break;
      rest.remove_prefix(semi + 1);
    }
  }
  return result;
}

const std::string* KeywordList::Find(std::string_view keyword) const {
  for (const KeywordValue& pair : pairs_) {
    if (EqualsIgnoringAsciiCase(pair.keyword, keyword)) return &pair.value;
  }
  return nullptr;
}

void KeywordList::Set(std::string_view keyword, std::string_view value) {
  for (KeywordValue& pair : pairs_) {
    if (EqualsIgnoringAsciiCase(pair.keyword, keyword)) {
      pair.value = std::string(value);
      return;
    }
  }
  pairs_.push_back({std::string(keyword), std::string(value)});
}

}  // namespace herbal::odbc
