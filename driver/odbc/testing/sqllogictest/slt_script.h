// A sqllogictest script: its records, parsed from the text of a .test file.
//
// Records are separated by blank lines; '#' starts a comment line. A record
// is "statement ok|error" and its SQL; "query <types> <sort> [label]", its
// SQL, "----" and the expected values (one per line, or "N values hashing to
// <md5>"); "hash-threshold N"; or "halt". "skipif <engine>" and "onlyif
// <engine>" lines before the command guard the record.
#ifndef HERBAL_DRIVER_ODBC_TESTING_SQLLOGICTEST_SLT_SCRIPT_H_
#define HERBAL_DRIVER_ODBC_TESTING_SQLLOGICTEST_SLT_SCRIPT_H_

#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace herbal::sqllogictest {

enum class SortMode { kNoSort, kRowSort, kValueSort };

struct Condition {
  bool only = false;  // onlyif (else skipif)
  std::string engine;
};

struct Record {
  enum class Kind { kStatement, kQuery, kHashThreshold, kHalt } kind = Kind::kStatement;
  int line = 0;  // of the command, from 1
  std::vector<Condition> conditions;
  std::string sql;
  bool expect_error = false;  // statement error
  std::string types;          // query: one of I, R, T per column
  SortMode sort = SortMode::kNoSort;
  std::string label;
  // The expected result: the values, or their count and hash.
  std::vector<std::string> values;
  bool hashed = false;
  size_t hashed_count = 0;
  std::string hash;
  int threshold = 0;  // hash-threshold
};

// Whether the record runs on an engine that answers to `engine_name`.
bool Applies(const Record& record, std::string_view engine_name);

// Parses a script. Returns InvalidArgument "<label>:<line>: <what>" for a
// record it cannot read.
herbal::Status ParseScript(std::string_view text, const std::string& label,
                           std::vector<Record>* records);

}  // namespace herbal::sqllogictest

#endif  // HERBAL_DRIVER_ODBC_TESTING_SQLLOGICTEST_SLT_SCRIPT_H_
