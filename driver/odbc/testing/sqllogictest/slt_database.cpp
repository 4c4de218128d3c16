#include "driver/odbc/testing/sqllogictest/slt_database.h"

#include <cstdio>
#include <memory>

#include "common/unicode.h"

namespace herbal::sqllogictest {
namespace {

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return s;
}

std::string CsvText(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

enum class Affinity { kInteger, kText, kReal, kOther };

// SQLite's rules for the affinity of a declared type.
Affinity AffinityOf(const std::string& declared) {
  std::string t = Upper(declared);
  if (t.find("INT") != std::string::npos) return Affinity::kInteger;
  if (t.find("CHAR") != std::string::npos || t.find("CLOB") != std::string::npos ||
      t.find("TEXT") != std::string::npos) {
    return Affinity::kText;
  }
  if (t.find("REAL") != std::string::npos || t.find("FLOA") != std::string::npos ||
      t.find("DOUB") != std::string::npos) {
    return Affinity::kReal;
  }
  return Affinity::kOther;
}

struct ColumnSummary {
  std::string name;
  Affinity affinity = Affinity::kOther;
  bool integers = false, reals = false, texts = false;
  bool beyond_long = false;
  size_t longest_text = 0;  // in UTF-16 code units
};

}  // namespace

ScriptDatabase::ScriptDatabase() { sqlite3_open(":memory:", &db_); }

ScriptDatabase::~ScriptDatabase() { sqlite3_close(db_); }

herbal::Status ScriptDatabase::Execute(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    return Status::InvalidArgument(message);
  }
  return Status::OK();
}

herbal::Status ScriptDatabase::SaveTo(const std::string& path) {
  sqlite3* file = nullptr;
  if (sqlite3_open(path.c_str(), &file) != SQLITE_OK) {
    const std::string message = file ? sqlite3_errmsg(file) : "out of memory";
    sqlite3_close(file);
    return Status::IOError("cannot create " + path + ": " + message);
  }
  sqlite3_backup* backup = sqlite3_backup_init(file, "main", db_, "main");
  const int rc = backup ? sqlite3_backup_step(backup, -1) : SQLITE_ERROR;
  sqlite3_backup_finish(backup);
  const std::string message = sqlite3_errmsg(file);
  sqlite3_close(file);
  if (rc != SQLITE_DONE) return Status::IOError("cannot write " + path + ": " + message);
  return Status::OK();
}

herbal::Status ScriptDatabase::ExportTables(std::vector<herbal::testing::FixtureTable>* tables) {
  std::vector<std::string> names;
  {
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(db_,
                       "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE "
                       "'sqlite\\_%' ESCAPE '\\' ORDER BY rowid",
                       -1, &raw, nullptr);
    Statement st(raw, sqlite3_finalize);
    while (sqlite3_step(st.get()) == SQLITE_ROW) {
      names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
    }
  }
  std::vector<herbal::testing::FixtureTable> out;
  for (const std::string& table : names) {
    const std::string quoted = "\"" + table + "\"";
    std::vector<ColumnSummary> columns;
    {
      sqlite3_stmt* raw = nullptr;
      sqlite3_prepare_v2(db_, ("PRAGMA table_info(" + quoted + ")").c_str(), -1, &raw, nullptr);
      Statement st(raw, sqlite3_finalize);
      while (sqlite3_step(st.get()) == SQLITE_ROW) {
        ColumnSummary c;
        c.name = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1));
        const unsigned char* type = sqlite3_column_text(st.get(), 2);
        c.affinity = AffinityOf(type ? reinterpret_cast<const char*>(type) : "");
        columns.push_back(std::move(c));
      }
    }
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_, ("SELECT * FROM " + quoted).c_str(), -1, &raw, nullptr) !=
        SQLITE_OK) {
      return Status::InvalidArgument(sqlite3_errmsg(db_));
    }
    Statement rows(raw, sqlite3_finalize);
    std::string csv;
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) csv += ',';
      csv += CsvText(columns[i].name);
    }
    csv += "\n";
    auto refuse = [&](const ColumnSummary& c, const std::string& what) {
      return Status::NotSupported("table " + table + ", column " + c.name + ": " + what);
    };
    while (sqlite3_step(rows.get()) == SQLITE_ROW) {
      for (size_t i = 0; i < columns.size(); ++i) {
        ColumnSummary& c = columns[i];
        sqlite3_value* v = sqlite3_column_value(rows.get(), static_cast<int>(i));
        if (i) csv += ",";
        char buf[40];
        switch (sqlite3_value_type(v)) {
          case SQLITE_NULL:
            break;
          case SQLITE_INTEGER: {
            long long n = sqlite3_value_int64(v);
            c.integers = true;
            if (n < -2147483648LL || n > 2147483647LL) c.beyond_long = true;
            if (n < -(1LL << 53) || n > (1LL << 53)) {
              return refuse(c, std::to_string(n) + " needs more than a Double's 53 bits");
            }
            std::snprintf(buf, sizeof buf, "%lld", n);
            csv += buf;
            break;
          }
          case SQLITE_FLOAT:
            c.reals = true;
            std::snprintf(buf, sizeof buf, "%.17g", sqlite3_value_double(v));
            csv += buf;
            break;
          case SQLITE_TEXT: {
            std::string_view text(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                  static_cast<size_t>(sqlite3_value_bytes(v)));
            c.texts = true;
            auto units = Utf8ToUtf16(text);
            if (!units) return refuse(c, "text that is not UTF-8");
            c.longest_text = std::max(c.longest_text, units->size());
            csv += CsvText(text);
            break;
          }
          default:
            return refuse(c, "a binary value (the writer has no binary column)");
        }
      }
      csv += "\n";
    }
    std::string definition;
    for (const ColumnSummary& c : columns) {
      if (c.texts && (c.integers || c.reals || c.affinity == Affinity::kInteger ||
                      c.affinity == Affinity::kReal)) {
        return refuse(c, "text and numbers in one column (an Access column has one type)");
      }
      if (!c.texts && c.affinity == Affinity::kText && (c.integers || c.reals)) {
        return refuse(c, "numbers in a text column (SQLite would keep them as text)");
      }
      std::string type;
      if (c.texts || c.affinity == Affinity::kText) {
        type = c.longest_text <= 255 ? "Text(255)" : "Memo";
      } else if (c.reals || c.beyond_long || c.affinity == Affinity::kReal) {
        type = "Double";
      } else {
        type = "Long";
      }
      if (!definition.empty()) definition += "; ";
      definition += c.name + " " + type;
    }
    out.push_back(herbal::testing::FixtureTable{table, definition, csv});
  }
  *tables = std::move(out);
  return Status::OK();
}

}  // namespace herbal::sqllogictest
