// Database::Open and the engine's implementation classes.
#include <memory>

#include "driver/core/engine.h"
#include "driver/core/select_executor.h"
#include "driver/core/snapshot.h"
#include "driver/core/sql_parser.h"

namespace herbal::driver {

using jet::ColumnDef;
namespace {

// How often a load is tried while the file keeps changing under it.
constexpr int kLoadAttempts = 5;

// The state one Database and its statements share: the options it was opened
// with and the current snapshot of the file. A statement keeps it alive, so
// it may outlive the Database object.
class Connection {
 public:
  explicit Connection(OpenOptions options) : options_(std::move(options)) {}

  // Loads a snapshot of the file. A load that fails while the path comes to
  // name another file (a new version renamed over it while the old one was
  // opened), or that read a file being rewritten in place, is tried again a
  // few times before its error is reported.
  Status Load() {
    Status status;
    for (int attempt = 0; attempt < kLoadAttempts; ++attempt) {
      FileIdentity before, after;
      const bool had_before = StatFile(options_.path, &before).ok();
      std::unique_ptr<Snapshot> s;
      bool changed_while_read = false;
      status = Snapshot::Load(options_, &s, &changed_while_read);
      if (status.ok()) {
        snapshot_ = std::move(s);
        ++generation_;
        return Status::OK();
      }
      const bool replaced =
          had_before && StatFile(options_.path, &after).ok() && !(after == before);
      if (!changed_while_read && !replaced) return status;
    }
    return status;
  }

  // Reads the file anew when it changed on disk (device, inode, size or
  // modification time), so that a query sees the current content.
  Status Refresh() {
    FileIdentity now;
    HERBAL_RETURN_IF_ERROR(StatFile(options_.path, &now));
    if (snapshot_ && now == snapshot_->file().identity()) return Status::OK();
    snapshot_.reset();
    return Load();
  }

  Snapshot* snapshot() { return snapshot_.get(); }
  uint64_t generation() const { return generation_; }

 private:
  OpenOptions options_;
  std::unique_ptr<Snapshot> snapshot_;
  uint64_t generation_ = 0;
};

class StatementImpl : public PreparedStatement {
 public:
  StatementImpl(std::shared_ptr<Connection> connection, SelectStatement statement)
      : connection_(std::move(connection)), statement_(std::move(statement)) {}

  // Resolves the names against the current snapshot.
  Status Bind() {
    Snapshot* s = connection_->snapshot();
    HERBAL_RETURN_IF_ERROR(s->FindTable(statement_.table, &table_));
    HERBAL_RETURN_IF_ERROR(
        BindSelect(s->catalog()[table_].def, &statement_, &columns_, &projection_));
    generation_ = connection_->generation();
    return Status::OK();
  }

  size_t parameter_count() const override { return statement_.parameter_count; }
  const std::vector<ColumnInfo>& columns() const override { return columns_; }

  Status Execute(const std::vector<Parameter>& params, std::unique_ptr<ResultSet>* out) override {
    HERBAL_RETURN_IF_ERROR(connection_->Refresh());
    if (generation_ != connection_->generation()) HERBAL_RETURN_IF_ERROR(Bind());
    TableData* table = nullptr;
    Snapshot* s = connection_->snapshot();
    HERBAL_RETURN_IF_ERROR(s->Table(table_, &table));
    return ExecuteSelect(statement_, projection_, columns_, params, s->collation(), table, out);
  }

 private:
  std::shared_ptr<Connection> connection_;
  SelectStatement statement_;
  size_t table_ = 0;
  std::vector<ColumnInfo> columns_;
  std::vector<size_t> projection_;
  uint64_t generation_ = 0;
};

class DatabaseImpl : public Database {
 public:
  explicit DatabaseImpl(std::shared_ptr<Connection> connection)
      : connection_(std::move(connection)) {}

  Status ListTables(std::vector<TableInfo>* out) override {
    HERBAL_RETURN_IF_ERROR(connection_->Refresh());
    out->clear();
    for (const CatalogTable& t : connection_->snapshot()->catalog()) {
      out->push_back({t.def.name, t.def.system});
    }
    return Status::OK();
  }

  Status ListColumns(std::u16string_view table, std::vector<ColumnInfo>* out) override {
    HERBAL_RETURN_IF_ERROR(connection_->Refresh());
    size_t index;
    HERBAL_RETURN_IF_ERROR(connection_->snapshot()->FindTable(table, &index));
    out->clear();
    for (const ColumnDef& c : connection_->snapshot()->catalog()[index].def.columns) {
      out->push_back(DescribeColumn(c));
    }
    return Status::OK();
  }

  Status Prepare(std::u16string_view sql, std::unique_ptr<PreparedStatement>* out) override {
    SelectStatement statement;
    HERBAL_RETURN_IF_ERROR(ParseSelect(sql, &statement));
    HERBAL_RETURN_IF_ERROR(connection_->Refresh());
    auto prepared = std::make_unique<StatementImpl>(connection_, std::move(statement));
    HERBAL_RETURN_IF_ERROR(prepared->Bind());
    *out = std::move(prepared);
    return Status::OK();
  }

  Status Refresh(uint64_t* generation) override {
    HERBAL_RETURN_IF_ERROR(connection_->Refresh());
    *generation = connection_->generation();
    return Status::OK();
  }

  void Tables(std::vector<TableSchema>* out) const override {
    out->clear();
    if (connection_->snapshot() == nullptr) return;
    for (const CatalogTable& t : connection_->snapshot()->catalog()) {
      TableSchema schema{{t.def.name, t.def.system}, {}};
      for (const ColumnDef& c : t.def.columns) schema.columns.push_back(DescribeColumn(c));
      out->push_back(std::move(schema));
    }
  }

  Status Rows(size_t index, TableData** out) override {
    Snapshot* s = connection_->snapshot();
    if (s == nullptr || index >= s->catalog().size()) {
      return Status::UnknownTable("no such table: number " + std::to_string(index));
    }
    return s->Table(index, out);
  }

  const Collation& collation() const override { return connection_->snapshot()->collation(); }

 private:
  std::shared_ptr<Connection> connection_;
};

}  // namespace

Status Database::Open(const OpenOptions& options, std::unique_ptr<Database>* out) {
  auto connection = std::make_shared<Connection>(options);
  HERBAL_RETURN_IF_ERROR(connection->Load());
  *out = std::make_unique<DatabaseImpl>(std::move(connection));
  return Status::OK();
}

}  // namespace herbal::driver
