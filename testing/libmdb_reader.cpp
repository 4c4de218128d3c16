#include "testing/libmdb_reader.h"

// libmdb's header includes <glib.h> inside extern "C"; glib must come first.
#include <glib.h>
#include <mdbtools.h>

#include <memory>

namespace herbal::testing {

herbal::Status ReadTableWithLibmdb(const std::string& path, const std::string& table_name,
                                   ReadTable* out, size_t bind_size) {
  MdbHandle* mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
  if (!mdb) return Status::IOError("libmdb cannot open " + path);
  std::unique_ptr<MdbHandle, void (*)(MdbHandle*)> closer(mdb, mdb_close);
  mdb_set_bind_size(mdb, bind_size);
  if (!mdb_read_catalog(mdb, MDB_TABLE)) return Status::Corruption("no catalog in " + path);
  MdbCatalogEntry* entry = mdb_get_catalogentry_by_name(mdb, table_name.c_str());
  if (!entry) return Status::NotFound("no table " + table_name);
  MdbTableDef* table = mdb_read_table(entry);
  if (!table) return Status::Corruption("cannot read table " + table_name);
  std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> table_closer(table, mdb_free_tabledef);
  mdb_read_columns(table);
  mdb_rewind_table(table);

  ReadTable result;
  result.row_count_in_definition = table->num_rows;
  const unsigned columns = table->num_cols;
  std::vector<std::vector<char>> buffers(columns, std::vector<char>(bind_size + 1));
  std::vector<int> lengths(columns);
  for (unsigned i = 0; i < columns; ++i) {
    auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
    result.column_names.push_back(col->name);
    result.column_types.push_back(col->col_type);
    mdb_bind_column(table, static_cast<int>(i + 1), buffers[i].data(), &lengths[i]);
  }
  std::vector<MdbField> fields(columns + 1);
  while (mdb_fetch_row(table)) {
    std::vector<ReadValue> row(columns);
    for (unsigned i = 0; i < columns; ++i) {
      row[i].text.assign(buffers[i].data(), static_cast<size_t>(lengths[i]));
    }
    // Crack the row again for its NULL flags and raw bytes: memo reads may
    // have replaced the page buffer.
    mdb_read_pg(mdb, table->cur_phys_pg);
    int start = 0;
    size_t size = 0;
    mdb_find_row(mdb, static_cast<int>(table->cur_row) - 1, &start, &size);
    mdb_crack_row(table, start, size, fields.data());
    for (unsigned i = 0; i < columns; ++i) {
      auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
      row[i].is_null = fields[i].is_null != 0;
      if (col->col_type == MDB_TEXT && fields[i].value) {
        row[i].raw.assign(static_cast<const char*>(fields[i].value),
                          static_cast<size_t>(fields[i].siz));
      }
    }
    result.rows.push_back(std::move(row));
  }
  *out = std::move(result);
  return Status::OK();
}

}  // namespace herbal::testing
