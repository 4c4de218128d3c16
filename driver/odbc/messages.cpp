#include "driver/odbc/messages.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "common/unicode.h"
#include "driver/odbc/sqlstate.h"

namespace herbal::odbc {
namespace {

constexpr char kDomain[] = "odbc-herbal-access";
constexpr int kMaxDepth = 4;  // message within message within ...

const char* Environment(const char* name) { return std::getenv(name); }

bool IsChinese(std::string_view locale) {
  // The catalogue is Simplified Chinese: zh, zh_CN and zh_SG, not zh_TW or
  // zh_HK, for which gettext would look for catalogues of their own.
  if (locale.substr(0, 2) != "zh") return false;
  std::string_view rest = locale.substr(2);
  return rest.empty() || rest[0] == '.' || rest[0] == '@' || rest.substr(0, 3) == "_CN" ||
         rest.substr(0, 3) == "_SG";
}

// Reads a 32-bit number of the .mo file at `offset`, in its byte order.
bool Read32(std::string_view bytes, size_t offset, bool swap, uint32_t* value) {
  if (offset > bytes.size() || bytes.size() - offset < 4) return false;
  uint32_t v;
  std::memcpy(&v, bytes.data() + offset, 4);
  *value = swap ? __builtin_bswap32(v) : v;
  return true;
}

// The string of table entry `index` (a length and an offset).
bool ReadString(std::string_view bytes, uint32_t table, uint32_t index, bool swap,
                std::string_view* out) {
  uint32_t length = 0, offset = 0;
  const size_t entry = static_cast<size_t>(table) + 8u * index;
  if (!Read32(bytes, entry, swap, &length) || !Read32(bytes, entry + 4, swap, &offset)) {
    return false;
  }
  if (offset > bytes.size() || bytes.size() - offset < length) return false;
  *out = bytes.substr(offset, length);
  return true;
}

// `text` with "%%" read as "%" and each "%s" / "%N$s" replaced by its part.
std::string Fill(std::string_view text, const std::vector<std::string>& parts) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    if (text[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    size_t number = 0;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9')
      number = number * 10 + (text[j++] - '0');
    size_t index = next;
    if (number > 0 && j + 1 < text.size() && text[j] == '$' && text[j + 1] == 's') {
      index = number - 1;
      j += 1;
    } else if (number == 0 && text[j] == 's') {
      ++next;
    } else {
      out += text[i];
      continue;
    }
    if (index < parts.size()) out += parts[index];
    i = j;
  }
  return out;
}

}  // namespace

MessageLanguage LanguageOfLocale(const char* (*get)(const char* name)) {
  auto value = [&](const char* name) -> std::string_view {
    const char* v = get(name);
    return v != nullptr ? std::string_view(v) : std::string_view();
  };
  std::string_view locale = value("LC_ALL");
  if (locale.empty()) locale = value("LC_MESSAGES");
  if (locale.empty()) locale = value("LANG");
  if (locale.empty() || locale == "C" || locale == "POSIX") return MessageLanguage::kEnglish;
  std::string_view list = value("LANGUAGE");
  if (list.empty()) list = locale;
  while (!list.empty()) {
    const size_t colon = list.find(':');
    const std::string_view entry = list.substr(0, colon);
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    if (IsChinese(entry)) return MessageLanguage::kChinese;
    // English needs no catalogue: the messages are English already.
    if (entry == "C" || entry.substr(0, 2) == "en") return MessageLanguage::kEnglish;
  }
  return MessageLanguage::kEnglish;
}

std::optional<MessageCatalog> MessageCatalog::FromMo(std::string_view bytes) {
  uint32_t magic = 0;
  if (!Read32(bytes, 0, false, &magic)) return std::nullopt;
  bool swap;
  if (magic == 0x950412deu) {
    swap = false;
  } else if (magic == 0xde120495u) {
    swap = true;
  } else {
    return std::nullopt;
  }
  uint32_t count = 0, keys = 0, texts = 0;
  if (!Read32(bytes, 8, swap, &count) || !Read32(bytes, 12, swap, &keys) ||
      !Read32(bytes, 16, swap, &texts)) {
    return std::nullopt;
  }
  MessageCatalog catalog;
  for (uint32_t i = 0; i < count; ++i) {
    std::string_view key, text;
    if (!ReadString(bytes, keys, i, swap, &key) || !ReadString(bytes, texts, i, swap, &text)) {
      return std::nullopt;
    }
    // The header (empty key), keys with a context or a plural: none of the
    // driver's.
    if (key.empty() || key.find('\0') != std::string_view::npos ||
        key.find('\x04') != std::string_view::npos || text.empty()) {
      continue;
    }
    Pattern pattern;
    pattern.text = std::string(text);
    std::string fixed;
    for (size_t k = 0; k < key.size(); ++k) {
      if (key[k] == '%' && k + 1 < key.size() && key[k + 1] == '%') {
        fixed += '%';
        ++k;
      } else if (key[k] == '%' && k + 1 < key.size() && key[k + 1] == 's') {
        pattern.fixed.push_back(std::move(fixed));
        fixed.clear();
        ++k;
      } else {
        fixed += key[k];
      }
    }
    pattern.fixed.push_back(std::move(fixed));
    if (pattern.fixed.size() == 1) {
      catalog.exact_.emplace(pattern.fixed[0], Fill(pattern.text, {}));
      continue;
    }
    for (const std::string& piece : pattern.fixed) pattern.fixed_length += piece.size();
    if (pattern.fixed_length == 0) continue;  // "%s%s" says nothing
    catalog.patterns_.push_back(std::move(pattern));
  }
  return catalog;
}

// Whether `message` is the pattern's fixed pieces around parts; the parts
// are the shortest that fit, in order (a part may be empty).
bool MessageCatalog::Match(const Pattern& pattern, std::string_view message,
                           std::vector<std::string_view>* parts) {
  const std::vector<std::string>& fixed = pattern.fixed;
  const std::string& first = fixed.front();
  const std::string& last = fixed.back();
  if (message.size() < first.size() + last.size() || message.substr(0, first.size()) != first ||
      message.substr(message.size() - last.size()) != last) {
    return false;
  }
  const std::string_view middle =
      message.substr(first.size(), message.size() - first.size() - last.size());
  // Backtracking over the inner pieces: piece i starts somewhere after
  // part i-1; the last part runs to the end of `middle`.
  parts->assign(fixed.size() - 1, std::string_view());
  std::vector<size_t> starts(fixed.size(), 0);  // where part i starts in middle
  size_t piece = 1;
  size_t from = 0;
  while (true) {
    if (piece == fixed.size() - 1) {
      (*parts)[piece - 1] = middle.substr(starts[piece - 1]);
      return true;
    }
    const size_t at = middle.find(fixed[piece], from);
    if (at != std::string_view::npos) {
      (*parts)[piece - 1] = middle.substr(starts[piece - 1], at - starts[piece - 1]);
      starts[piece] = at + fixed[piece].size();
      from = starts[piece];
      ++piece;
      continue;
    }
    // No place for this piece: move the one before it further on.
    if (piece == 1) return false;
    --piece;
    from = starts[piece] - fixed[piece].size() + 1;
  }
}

std::string MessageCatalog::Translate(std::string_view english) const {
  return Translate(english, 0);
}

std::string MessageCatalog::Translate(std::string_view english, int depth) const {
  if (auto it = exact_.find(english); it != exact_.end()) return it->second;
  const Pattern* best = nullptr;
  std::vector<std::string_view> best_parts, parts;
  for (const Pattern& pattern : patterns_) {
    if (best != nullptr && pattern.fixed_length <= best->fixed_length) continue;
    if (Match(pattern, english, &parts)) {
      best = &pattern;
      best_parts = parts;
    }
  }
  if (best == nullptr) return std::string(english);
  std::vector<std::string> filled;
  for (std::string_view part : best_parts) {
    filled.push_back(depth < kMaxDepth ? Translate(part, depth + 1) : std::string(part));
  }
  return Fill(best->text, filled);
}

const MessageCatalog* ChineseCatalog() {
  static std::once_flag once;
  static std::unique_ptr<MessageCatalog> catalog;
  std::call_once(once, [] {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ChineseCatalog), &info) == 0 || info.dli_fname == nullptr) {
      return;
    }
    std::error_code error;
    const std::filesystem::path library = std::filesystem::canonical(info.dli_fname, error);
    if (error) return;
    const std::string file = std::string("zh_CN/LC_MESSAGES/") + kDomain + ".mo";
    for (const char* up : {"../share/locale", "../../../share/locale"}) {
      std::ifstream in(library.parent_path() / up / file, std::ios::binary);
      if (!in) continue;
      const std::string bytes((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
      if (auto loaded = MessageCatalog::FromMo(bytes)) {
        catalog = std::make_unique<MessageCatalog>(std::move(*loaded));
        return;
      }
    }
  });
  return catalog.get();
}

std::u16string MessageIn(const std::u16string& message, MessageLanguage language) {
  if (language == MessageLanguage::kClientLocale) language = LanguageOfLocale(&Environment);
  if (language != MessageLanguage::kChinese) return message;
  const MessageCatalog* catalog = ChineseCatalog();
  if (catalog == nullptr) return message;
  std::string text = Utf16ToUtf8(message);
  std::string prefix;
  if (text.compare(0, kMessagePrefix.size(), kMessagePrefix) == 0) {
    prefix = std::string(kMessagePrefix);
    text.erase(0, kMessagePrefix.size());
  }
  return Utf8ToUtf16(prefix + catalog->Translate(text)).value_or(message);
}

}  // namespace herbal::odbc
