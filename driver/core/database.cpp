// Database::Open and its implementation: the options the file was opened
// with and the current snapshot of it.
#include "driver/core/database.h"

#include <memory>

#include "common/unicode.h"
#include "driver/core/linked_tables.h"
#include "driver/core/saved_queries.h"
#include "driver/core/snapshot.h"
#include "jet/names.h"

namespace herbal::driver {

using jet::ColumnDef;
namespace {

// How often a load is tried while the file keeps changing under it.
constexpr int kLoadAttempts = 5;

class DatabaseImpl : public Database {
 public:
  explicit DatabaseImpl(OpenOptions options) : options_(std::move(options)) {}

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
        links_ = std::make_unique<LinkedTables>();
        links_->Resolve(snapshot_->objects(), options_);
        queries_read_ = false;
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
    if (snapshot_ && now == snapshot_->file().identity()) {
      // The files its links read may have changed on their own.
      if (links_ != nullptr && links_->Refresh()) ++generation_;
      return Status::OK();
    }
    snapshot_.reset();
    links_.reset();
    return Load();
  }

  Status ListTables(std::vector<TableInfo>* out) override {
    HERBAL_RETURN_IF_ERROR(Refresh());
    out->clear();
    for (const CatalogTable& t : snapshot_->catalog()) out->push_back({t.def.name, t.def.system});
    for (const LinkedTables::Link& l : links_->links()) {
      if (l.info.readable) out->push_back(l.schema.table);
    }
    return Status::OK();
  }

  Status ListColumns(std::u16string_view table, std::vector<ColumnInfo>* out) override {
    HERBAL_RETURN_IF_ERROR(Refresh());
    size_t index;
    out->clear();
    for (const LinkedTables::Link& l : links_->links()) {
      if (!l.info.readable || !jet::SameName(l.info.name, table)) continue;
      *out = l.schema.columns;
      return Status::OK();
    }
    HERBAL_RETURN_IF_ERROR(snapshot_->FindTable(table, &index));
    for (const ColumnDef& c : snapshot_->catalog()[index].def.columns) {
      out->push_back(DescribeColumn(c));
    }
    return Status::OK();
  }

  Status ListIndexes(std::u16string_view table, std::vector<IndexInfo>* out) override {
    HERBAL_RETURN_IF_ERROR(Refresh());
    size_t index;
    HERBAL_RETURN_IF_ERROR(snapshot_->FindTable(table, &index));
    const jet::TableDef& def = snapshot_->catalog()[index].def;
    if (def.indexes_damaged) {
      return Status::Corruption("damaged Access file: the index definitions of table " +
                                Utf16ToUtf8(def.name) + " (page " + std::to_string(def.tdef_page) +
                                ")");
    }
    out->clear();
    for (const jet::IndexDef& i : def.indexes) {
      IndexInfo info{i.name, {}, i.unique, i.primary_key, i.foreign_key};
      for (const jet::IndexColumnDef& k : i.columns) {
        for (const ColumnDef& c : def.columns) {
          if (c.number == k.number) info.keys.push_back({c.name, k.ascending});
        }
      }
      out->push_back(std::move(info));
    }
    return Status::OK();
  }

  Status Refresh(uint64_t* generation) override {
    HERBAL_RETURN_IF_ERROR(Refresh());
    *generation = generation_;
    return Status::OK();
  }

  uint64_t generation() const override { return generation_; }

  void Tables(std::vector<TableSchema>* out) const override {
    out->clear();
    if (snapshot_ == nullptr) return;
    for (const CatalogTable& t : snapshot_->catalog()) {
      TableSchema schema{{t.def.name, t.def.system}, {}};
      for (const ColumnDef& c : t.def.columns) schema.columns.push_back(DescribeColumn(c));
      out->push_back(std::move(schema));
    }
    for (const LinkedTables::Link& l : links_->links()) {
      if (l.info.readable) out->push_back(l.schema);
    }
  }

  Status Rows(size_t index, TableData** out) override {
    if (snapshot_ != nullptr && index < snapshot_->catalog().size()) {
      return snapshot_->Table(index, out);
    }
    // Then the readable links, in the order Tables() lists them.
    size_t k = snapshot_ == nullptr ? 0 : snapshot_->catalog().size();
    for (const LinkedTables::Link& l : snapshot_ == nullptr ? kNoLinks : links_->links()) {
      if (!l.info.readable) continue;
      if (k++ == index) return l.database->Rows(l.index, out);
    }
    return Status::UnknownTable("no such table: number " + std::to_string(index));
  }

  Status Queries(std::vector<SavedQuery>* out) override {
    if (snapshot_ == nullptr) {
      out->clear();
      return Status::OK();
    }
    if (!queries_read_) {
      queries_status_ = ReadSavedQueries(snapshot_.get(), snapshot_->objects(), &queries_);
      queries_read_ = true;
    }
    HERBAL_RETURN_IF_ERROR(queries_status_);
    *out = queries_;
    return Status::OK();
  }

  void Links(std::vector<LinkInfo>* out) const override {
    out->clear();
    if (links_ == nullptr) return;
    for (const LinkedTables::Link& l : links_->links()) out->push_back(l.info);
  }

  Status Unavailable(std::u16string_view name) const override {
    if (links_ == nullptr) return Status::OK();
    for (const LinkedTables::Link& l : links_->links()) {
      if (!l.info.readable && jet::SameName(l.info.name, name)) return l.why;
    }
    return Status::OK();
  }

  const Collation& collation() const override { return snapshot_->collation(); }

 private:
  OpenOptions options_;
  std::unique_ptr<Snapshot> snapshot_;
  std::unique_ptr<LinkedTables> links_;  // of snapshot_
  bool queries_read_ = false;
  Status queries_status_;
  std::vector<SavedQuery> queries_;
  uint64_t generation_ = 0;
  static inline const std::vector<LinkedTables::Link> kNoLinks;
};

}  // namespace

Status Database::Open(const OpenOptions& options, std::unique_ptr<Database>* out) {
  auto db = std::make_unique<DatabaseImpl>(options);
  HERBAL_RETURN_IF_ERROR(db->Load());
  *out = std::move(db);
  return Status::OK();
}

}  // namespace herbal::driver
