// Test helpers for comparing a database with its CSV source: the whole of a
// file as bytes, and CSV text (a source file or what mdb-export printed) as
// rows of plain strings.
#ifndef HERBAL_TESTING_CSV_COMPARE_H_
#define HERBAL_TESTING_CSV_COMPARE_H_

#include <string>
#include <string_view>
#include <vector>

namespace herbal::testing {

// The file's bytes; empty when it cannot be read.
std::string Slurp(const std::string& path);

// Parses CSV text into rows. NULL fields and, when `null_word` is true, the
// unquoted word NULL (mdb-export -0 NULL) both become "", because mdb-export
// prints NULL and empty text alike. A leading UTF-8 byte-order mark is
// skipped. On malformed CSV stores the reader's message in *error (when
// given) and returns the rows read before it.
std::vector<std::vector<std::string>> CsvRows(std::string_view text, bool null_word,
                                              std::string* error = nullptr);

}  // namespace herbal::testing

#endif  // HERBAL_TESTING_CSV_COMPARE_H_
