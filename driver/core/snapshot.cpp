#include "driver/core/snapshot.h"

#include <glib.h>
#include <mdbtools.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "common/unicode.h"
#include "driver/core/table_definition.h"
#include "jet/names.h"

namespace herbal::driver {

using jet::CodePageDecoder;
using jet::TableDef;
using jet::TextDecoder;

struct Snapshot::Libmdb {
  MdbHandle* handle = nullptr;
  ~Libmdb() {
    if (handle != nullptr) mdb_close(handle);
  }
};

Status Snapshot::Load(const OpenOptions& options, std::unique_ptr<Snapshot>* out,
                      bool* changed_while_read) {
  *changed_while_read = false;
  std::unique_ptr<Snapshot> s(new Snapshot);
  Status status = JetFile::Open(options.path, options.password, &s->file_);
  if (status.ok()) status = s->LoadOpenFile(options);
  // A file replaced by rename is no matter: everything here reads the one
  // file opened. A file rewritten in place while it was read may have been
  // read half old and half new, so neither a success nor a failure counts.
  if (s->file_ != nullptr) {
    FileIdentity now;
    if (!s->file_->CurrentIdentity(&now).ok() || !(now == s->file_->identity())) {
      *changed_while_read = true;
      return Status::IOError("database file " + options.path + " changed while it was read");
    }
  }
  HERBAL_RETURN_IF_ERROR(status);
  *out = std::move(s);
  return Status::OK();
}

Status Snapshot::LoadOpenFile(const OpenOptions& options) {
  const jet::JetHeader& header = file_->header();
  // Access opens a file without a password whatever password is given; a
  // protected one only with its own, compared code unit by code unit.
  if (!header.password.empty() && options.password != header.password) {
    return Status::AccessDenied("wrong database password");
  }
  std::unique_ptr<CodePageDecoder> code_page;
  if (file_->jet3()) {
    // Access 97 leaves the field 0 in files made on Western systems.
    int cp = options.code_page_override != 0 ? options.code_page_override
             : header.code_page != 0         ? header.code_page
                                             : 1252;
    Status cp_status = CodePageDecoder::Create(cp, &code_page);
    if (!cp_status.ok()) {
      return Status::NotSupported("Jet 3 text in " + cp_status.message() + ": not supported");
    }
  }
  text_ = std::make_unique<TextDecoder>(file_->jet3(), std::move(code_page));
  HERBAL_RETURN_IF_ERROR(Collation::Create(header.sort_order, &collation_));
  values_ = std::make_unique<ValueDecoder>(*file_, *text_);
  complex_ = std::make_unique<ComplexColumns>(this);
  values_->set_complex_values(complex_.get());
  // Every structure libmdb's catalog reader trusts is checked here first...
  HERBAL_RETURN_IF_ERROR(ReadCatalog(*file_, *text_, &catalog_, &objects_));

  // ...and libmdb reads the very file checked: the open one, not the path,
  // which may name another file by now. A file encrypted with an Office
  // password is beyond libmdb; its pages reach the checks above decrypted.
  if (file_->office_encrypted()) return Status::OK();
  const std::string open_file = file_->OpenFileName();
  struct stat st;
  if (::stat(open_file.c_str(), &st) != 0) {
    return Status::IOError("cannot hand the open database file to libmdb: " + open_file + ": " +
                           std::strerror(errno));
  }
  mdb_ = std::make_unique<Libmdb>();
  mdb_->handle = mdb_open(open_file.c_str(), MDB_NOFLAGS);
  if (mdb_->handle == nullptr) {
    return Status::Corruption("damaged Access file: libmdb cannot open " + options.path);
  }
  if (mdb_read_catalog(mdb_->handle, MDB_TABLE) == nullptr) {
    return Status::Corruption("damaged Access file: libmdb cannot read the catalog on page 2");
  }
  return Status::OK();
}

Snapshot::~Snapshot() = default;

Status Snapshot::FindTable(std::u16string_view name, size_t* index) const {
  for (size_t i = 0; i < catalog_.size(); ++i) {
    if (jet::SameName(catalog_[i].def.name, name)) {
      *index = i;
      return Status::OK();
    }
  }
  return Status::UnknownTable("no such table: " + Utf16ToUtf8(name));
}

Status Snapshot::CheckWithLibmdb(const TableDef& def) {
  if (mdb_ == nullptr) return Status::OK();  // an Office-encrypted file
  MdbHandle* mdb = mdb_->handle;
  const std::string name = Utf16ToUtf8(def.name);
  MdbCatalogEntry* entry = mdb_get_catalogentry_by_name(mdb, name.c_str());
  if (entry == nullptr || entry->table_pg != def.tdef_page) {
    // Names libmdb could not convert (Jet 3 text of another code page) are
    // found by their definition page instead.
    entry = nullptr;
    for (guint i = 0; mdb->catalog != nullptr && i < mdb->catalog->len; ++i) {
      auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
      if (e->object_type == MDB_TABLE && e->table_pg == def.tdef_page) entry = e;
    }
  }
  const std::string where =
      "damaged Access file: table \"" + name + "\" (page " + std::to_string(def.tdef_page) + "): ";
  if (entry == nullptr) return Status::Corruption(where + "not in libmdb's catalog");
  MdbTableDef* table = mdb_read_table(entry);
  if (table == nullptr) return Status::Corruption(where + "libmdb cannot read its definition");
  const bool same_columns =
      mdb_read_columns(table) != nullptr && table->num_cols == def.columns.size();
  mdb_free_tabledef(table);
  if (!same_columns) return Status::Corruption(where + "libmdb reads other columns");
  return Status::OK();
}

Status Snapshot::Table(size_t index, TableData** out) {
  auto it = tables_.find(index);
  if (it == tables_.end()) {
    const TableDef& def = catalog_[index].def;
    HERBAL_RETURN_IF_ERROR(CheckWithLibmdb(def));
    // The pages its map names; the rows' reader checks each to be one of the
    // table's data pages as it reads it (libmdb would skip a damaged one with
    // a warning and go on).
    std::vector<uint32_t> pages;
    HERBAL_RETURN_IF_ERROR(ListMappedPages(*file_, def, &pages));
    it =
        tables_
            .emplace(index, TableData::Create(*file_, *values_, *collation_, def, std::move(pages)))
            .first;
  }
  *out = it->second.get();
  return Status::OK();
}

}  // namespace herbal::driver
