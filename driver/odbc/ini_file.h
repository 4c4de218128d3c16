// The data-source file (odbc.ini) as the set-up entry edits it: one section
// changed while every other line of the file (other sections, comments, blank
// lines) stays byte for byte, and the file rewritten atomically under a lock,
// so that two programs registering at once never lose each other's sections
// and a reader never sees half a file.
//
// Lines are read the way unixODBC reads them: leading blanks are skipped; a
// line starting with '[' opens a section (its name up to ']'); one starting
// with '#' or ';' is a comment; any other non-blank line is a key, named up to
// its first '='. Section and key names compare without regard to ASCII case.
#ifndef HERBAL_DRIVER_ODBC_INI_FILE_H_
#define HERBAL_DRIVER_ODBC_INI_FILE_H_

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "driver/odbc/keyword_list.h"

namespace herbal::odbc {

// The longest line unixODBC reads as one line (its INI_MAX_LINE less the
// NUL); a longer one is read as several, the later parts as lines of their
// own, so a value could add keys or sections that nobody wrote.
inline constexpr size_t kMaxIniLine = 999;

class IniText {
 public:
  explicit IniText(std::string_view text);

  bool HasSection(std::string_view name) const;
  // Section `name` with exactly `pairs` as its keys ("Key=Value" lines, in
  // order), in the place of its first occurrence (at the end when there is
  // none); its comments and blank lines stay, later sections of the same name
  // go.
  void ReplaceSection(std::string_view name, const std::vector<KeywordValue>& pairs);
  // Sets each pair in the first section `name` (that key's first line, or a
  // new line after the section's last key), keeping its other keys.
  // REQUIRES: HasSection(name).
  void SetKeys(std::string_view name, const std::vector<KeywordValue>& pairs);
  // Removes every section `name`: its header and keys, and the comments
  // between them.
  void RemoveSection(std::string_view name);

  std::string text() const;

 private:
  enum class Kind { kBlankOrComment, kSection, kKey };
  struct Line {
    std::string text;  // with its line end, when it had one
    Kind kind;
    std::string name;  // section or key name, blanks around it removed
  };
  static Line Parse(std::string text);
  // [first, end) of the section at `header`: its header up to its last key.
  size_t SectionEnd(size_t header) const;

  std::vector<Line> lines_;
};

// InvalidArgument when a key line "keyword=value" would not read back as that
// one key: a line break in either, or a line longer than kMaxIniLine. The
// message names the keyword, never the value.
herbal::Status CheckIniPair(const KeywordValue& pair);

// Under an exclusive advisory lock (flock) on the file itself (waiting at
// most `lock_wait_ms`; a missing file is created empty to hold it, and
// removed again when nothing is written), reads `path` (a missing file reads
// as empty), lets `edit` change the text and, when it returns OK, writes the
// result to a temporary file beside it and renames that over `path`. A
// symbolic link is followed and stays a link. The new file gets `mode` when
// `force_mode` is set, else the old file's mode (0644 for a new file); as
// root, the old file's owner is kept. Errors: IOError naming the file (never
// its content), or the error `edit` returned; the file is then unchanged.
herbal::Status UpdateIniFile(const std::string& path, bool force_mode, mode_t mode,
                             int lock_wait_ms, const std::function<herbal::Status(IniText*)>& edit);

}  // namespace herbal::odbc

#endif  // HERBAL_DRIVER_ODBC_INI_FILE_H_
