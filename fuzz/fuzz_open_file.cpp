// Writes the input to a temporary file, opens it as an Access database and
// runs the program's three queries plus a full read of every table, then
// deletes the file. Any
// outcome but a crash, a hang or a leak is fine: damaged files must give a
// clean error.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/core/engine.h"

using herbal::driver::Database;
using herbal::driver::OpenOptions;
using herbal::driver::Parameter;
using herbal::driver::PreparedStatement;
using herbal::driver::ResultSet;

namespace {

void Run(Database* db, const std::u16string& sql, const std::vector<Parameter>& params) {
  std::unique_ptr<PreparedStatement> statement;
  if (!db->Prepare(sql, &statement).ok()) return;
  if (statement->parameter_count() != params.size()) return;
  std::unique_ptr<ResultSet> result;
  if (!statement->Execute(params, &result).ok()) return;
  size_t total = 0;
  for (size_t r = 0; r < result->row_count(); ++r) {
    for (size_t c = 0; c < result->columns().size(); ++c) total += result->cell(r, c).text.size();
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
  std::unique_ptr<Database> db;
  herbal::Status s = Database::Open(options, &db);
  if (s.code() == herbal::Status::Code::kAccessDenied) {
    options.password = u"031-47273916";
    s = Database::Open(options, &db);
  }
  if (!s.ok()) return 0;
  Run(db.get(), u"Select TYPE From EH_QORVA_TYPE order by TYPE ", {});
  Run(db.get(), u"Select TYPE,药物名称 From EH_QORVA_CONTENT where TYPE=? order by 药物名称",
      {Parameter(u"解表药")});
  Run(db.get(), u"Select * From EH_QORVA_CONTENT where Type=? and 药物名称=?",
      {Parameter(u"解表药"), Parameter(u"麻黄")});
  std::vector<herbal::driver::TableInfo> tables;
  if (!db->ListTables(&tables).ok()) return 0;
  for (const auto& t : tables) {
    std::vector<herbal::driver::ColumnInfo> columns;
    if (!db->ListColumns(t.name, &columns).ok() || columns.empty()) continue;
    const std::u16string table = u"[" + t.name + u"]";
    const std::u16string first = u"[" + columns[0].name + u"]";
    if (t.name.find(u']') != std::u16string::npos) continue;
    if (columns[0].name.find(u']') != std::u16string::npos) continue;
    Run(db.get(), u"SELECT * FROM " + table + u" ORDER BY " + first + u" DESC", {});
    Run(db.get(), u"SELECT * FROM " + table + u" WHERE " + first + u" = ?", {Parameter(u"1")});
  }
  return 0;
}
