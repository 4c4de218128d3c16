// Writes the input to a temporary file, opens it as an Access database and
// runs the program's three queries plus a full read of every table, then
// deletes the file, all under the fuzz budget (fuzz_budget.h). Any outcome
// but a crash, an input past its time limit or a leak is fine: damaged
// files must give a clean error.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/core/value_decoder.h"
#include "driver/sql/engine/engine.h"
#include "fuzz/fuzz_budget.h"

using herbal::driver::OpenOptions;
using herbal::driver::ResultSet;
using herbal::driver::sql::Engine;
using herbal::driver::sql::Parameter;
using herbal::driver::sql::PreparedStatement;

namespace {

void Run(Engine* db, const std::u16string& sql, const std::vector<Parameter>& params) {
  std::unique_ptr<PreparedStatement> statement;
  if (!db->Prepare(sql, &statement).ok()) return;
  if (statement->parameter_count() != params.size()) return;
  herbal::driver::sql::ExecuteLimits limits;
  std::unique_ptr<ResultSet> result;
  if (!statement->Execute(params, limits, &result).ok()) return;
  size_t total = 0;
  for (size_t r = 0; r < result->row_count(); ++r) {
    for (size_t c = 0; c < result->columns().size(); ++c)
      total += herbal::driver::CellText(result->cell(r, c)).size();
  }
  (void)total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // libmdb opens files by name; a file in memory (/dev/shm) spares the disk
  // a write per input.
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    if (dir == nullptr) dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/fuzz_open_file." + std::to_string(getpid()) + ".mdb";
  }();
  herbal::fuzz::InputBudget budget;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  // Deleted after each input, so that no file outlives its run: fork mode
  // starts a new process, with a file name of its own, for every job.
  struct Removed {
    const std::string& path;
    ~Removed() { std::remove(path.c_str()); }
  } removed{path};
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  OpenOptions options;
  options.path = path;
  // The Access samples' password, then the shipped database's default.
  options.password = u"password";
  std::unique_ptr<Engine> db;
  herbal::Status s = Engine::Open(options, &db);
  if (s.code() == herbal::Status::Code::kAccessDenied) {
    options.password = u"031-47273916";
    s = Engine::Open(options, &db);
  }
  if (!s.ok()) return 0;
  Run(db.get(), u"Select TYPE From EH_QORVA_TYPE order by TYPE ", {});
  Run(db.get(), u"Select TYPE,药物名称 From EH_QORVA_CONTENT where TYPE=? order by 药物名称",
      {Parameter::Text(u"解表药")});
  Run(db.get(), u"Select * From EH_QORVA_CONTENT where Type=? and 药物名称=?",
      {Parameter::Text(u"解表药"), Parameter::Text(u"麻黄")});
  std::vector<herbal::driver::TableInfo> tables;
  if (!db->file().ListTables(&tables).ok()) return 0;
  auto quoted = [](const std::u16string& name) {
    std::u16string out = u"\"";
    for (char16_t c : name) out += c == u'"' ? std::u16string(u"\"\"") : std::u16string(1, c);
    return out + u"\"";
  };
  for (const auto& t : tables) {
    std::vector<herbal::driver::ColumnInfo> columns;
    if (!db->file().ListColumns(t.name, &columns).ok() || columns.empty()) continue;
    const std::u16string table = quoted(t.name);
    const std::u16string first = quoted(columns[0].name);
    Run(db.get(), u"SELECT * FROM " + table + u" ORDER BY " + first + u" DESC", {});
    Run(db.get(), u"SELECT * FROM " + table + u" WHERE " + first + u" = ?",
        {Parameter::Text(u"1")});
  }
  return 0;
}
