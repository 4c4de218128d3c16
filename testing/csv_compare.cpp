#include "testing/csv_compare.h"

#include <fstream>
#include <sstream>

#include "writer/csv_reader.h"

namespace herbal::testing {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::vector<std::string>> CsvRows(std::string_view text, bool null_word,
                                              std::string* error) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  writer::CsvReader reader(text);
  std::vector<std::vector<std::string>> rows;
  writer::CsvRecord record;
  bool done = false;
  while (true) {
    Status s = reader.Next(&record, &done);
    if (!s.ok()) {
      if (error) *error = s.ToString();
      break;
    }
    if (done) break;
    std::vector<std::string> row;
    for (const auto& field : record) {
      row.push_back(!field || (null_word && *field == "NULL") ? "" : *field);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace herbal::testing
