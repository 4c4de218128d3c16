#include "driver/odbc/testing/sqllogictest/slt_script.h"

#include <cstdlib>
#include <sstream>

namespace herbal::sqllogictest {
namespace {

std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::istringstream in{std::string(line)};
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

bool Blank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

std::string_view WithoutCr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

bool Applies(const Record& record, std::string_view engine_name) {
  for (const Condition& c : record.conditions) {
    if (c.only != (c.engine == engine_name)) return false;
  }
  return true;
}

herbal::Status ParseScript(std::string_view text, const std::string& label,
                           std::vector<Record>* records) {
  // Lines with their numbers; a record is a run of non-blank lines.
  std::vector<std::pair<int, std::string_view>> lines;
  int number = 0;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(++number, WithoutCr(text.substr(start, end - start)));
    start = end + 1;
  }
  auto error = [&label](int line, const std::string& what) {
    return Status::InvalidArgument(label + ":" + std::to_string(line) + ": " + what);
  };
  std::vector<Record> out;
  for (size_t i = 0; i < lines.size();) {
    if (Blank(lines[i].second)) {
      ++i;
      continue;
    }
    // Collect the record's lines, leaving comments out.
    std::vector<std::pair<int, std::string_view>> rec;
    for (; i < lines.size() && !Blank(lines[i].second); ++i) {
      if (lines[i].second[0] != '#') rec.push_back(lines[i]);
    }
    if (rec.empty()) continue;
    Record r;
    size_t k = 0;
    for (; k < rec.size(); ++k) {
      std::vector<std::string> w = Words(rec[k].second);
      if (w.size() == 2 && (w[0] == "skipif" || w[0] == "onlyif")) {
        r.conditions.push_back(Condition{w[0] == "onlyif", w[1]});
        continue;
      }
      break;
    }
    if (k == rec.size()) return error(rec.back().first, "a condition without a record");
    std::vector<std::string> w = Words(rec[k].second);
    r.line = rec[k].first;
    auto sql_until_dashes = [&](size_t from, size_t* next) {
      std::string sql;
      size_t j = from;
      for (; j < rec.size() && rec[j].second != "----"; ++j) {
        if (!sql.empty()) sql += '\n';
        sql += rec[j].second;
      }
      *next = j;
      return sql;
    };
    if (w[0] == "statement") {
      if (w.size() < 2 || (w[1] != "ok" && w[1] != "error")) {
        return error(r.line, "statement must be followed by ok or error");
      }
      r.kind = Record::Kind::kStatement;
      r.expect_error = w[1] == "error";
      size_t next;
      r.sql = sql_until_dashes(k + 1, &next);
    } else if (w[0] == "query") {
      if (w.size() < 2) return error(r.line, "query needs its column types");
      r.kind = Record::Kind::kQuery;
      r.types = w[1];
      if (r.types.find_first_not_of("IRT") != std::string::npos) {
        return error(r.line, "unknown column type in \"" + r.types + "\" (I, R or T)");
      }
      std::string sort = w.size() > 2 ? w[2] : "nosort";
      if (sort == "nosort") {
        r.sort = SortMode::kNoSort;
      } else if (sort == "rowsort") {
        r.sort = SortMode::kRowSort;
      } else if (sort == "valuesort") {
        r.sort = SortMode::kValueSort;
      } else {
        return error(r.line, "unknown sort mode \"" + sort + "\"");
      }
      if (w.size() > 3) r.label = w[3];
      size_t next;
      r.sql = sql_until_dashes(k + 1, &next);
      for (size_t j = next + 1; j < rec.size(); ++j) {
        std::string_view v = rec[j].second;
        std::vector<std::string> parts = Words(v);
        if (parts.size() == 5 && parts[1] == "values" && parts[2] == "hashing" &&
            parts[3] == "to") {
          r.hashed = true;
          r.hashed_count = std::strtoull(parts[0].c_str(), nullptr, 10);
          r.hash = parts[4];
        } else {
          r.values.emplace_back(v);
        }
      }
    } else if (w[0] == "hash-threshold") {
      r.kind = Record::Kind::kHashThreshold;
      r.threshold = w.size() > 1 ? std::atoi(w[1].c_str()) : 0;
    } else if (w[0] == "halt") {
      r.kind = Record::Kind::kHalt;
    } else {
      return error(r.line, "unknown record \"" + w[0] + "\"");
    }
    if (r.sql.empty() && (r.kind == Record::Kind::kStatement || r.kind == Record::Kind::kQuery)) {
      return error(r.line, "the record has no SQL");
    }
    out.push_back(std::move(r));
  }
  *records = std::move(out);
  return Status::OK();
}

}  // namespace herbal::sqllogictest
