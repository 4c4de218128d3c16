#include "driver/core/complex_columns.h"

#include <charconv>
#include <vector>

#include "common/unicode.h"
#include "driver/core/snapshot.h"
#include "driver/core/value_decoder.h"
#include "jet/layout.h"
#include "jet/names.h"

namespace herbal::driver {
namespace {

int FindColumn(const jet::TableDef& def, std::u16string_view name) {
  for (size_t i = 0; i < def.columns.size(); ++i) {
    if (jet::SameName(def.columns[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

bool Integer(const Cell& cell, int64_t* out) {
  if (cell.kind != ValueKind::kInteger) return false;
  *out = cell.integer;
  return true;
}

// The column of a flat table that holds what the complex column shows.
int ValueColumn(const jet::TableDef& def, int foreign_key) {
  for (const char16_t* name : {u"FileName", u"Value"}) {
    if (int i = FindColumn(def, name); i >= 0 && i != foreign_key) return i;
  }
  for (size_t i = 0; i < def.columns.size(); ++i) {
    const uint8_t type = def.columns[i].jet_type;
    if (static_cast<int>(i) != foreign_key && (type == jet::kTypeText || type == jet::kTypeMemo)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace

Status ComplexColumns::LoadIndex() const {
  index_loaded_ = true;
  size_t table;
  if (!snapshot_->FindTable(u"MSysComplexColumns", &table).ok()) return Status::OK();
  TableData* rows = nullptr;
  HERBAL_RETURN_IF_ERROR(snapshot_->Table(table, &rows));
  const int name = FindColumn(rows->def(), u"ColumnName");
  const int flat = FindColumn(rows->def(), u"FlatTableID");
  const int id = FindColumn(rows->def(), u"ComplexID");
  if (name < 0 || flat < 0 || id < 0) return Status::OK();
  const std::vector<size_t> columns{static_cast<size_t>(name), static_cast<size_t>(flat),
                                    static_cast<size_t>(id)};
  HERBAL_RETURN_IF_ERROR(rows->EnsureColumns(columns));
  for (size_t r = 0; r < rows->row_count(); ++r) {
    int64_t complex_id = 0, flat_id = 0;
    if (!Integer(rows->Value(r, id), &complex_id) || !Integer(rows->Value(r, flat), &flat_id)) {
      continue;
    }
    index_[static_cast<uint32_t>(complex_id)] = {
        rows->Value(r, name).text, static_cast<uint32_t>(flat_id) & jet::kObjectIdPageMask};
  }
  return Status::OK();
}

Status ComplexColumns::LoadValues(const Entry& entry, Values* out) const {
  const std::vector<CatalogTable>& catalog = snapshot_->catalog();
  size_t table = catalog.size();
  for (size_t i = 0; i < catalog.size(); ++i) {
    if (catalog[i].def.tdef_page == entry.flat_tdef) table = i;
  }
  if (table == catalog.size()) return Status::OK();
  TableData* rows = nullptr;
  HERBAL_RETURN_IF_ERROR(snapshot_->Table(table, &rows));
  const int key = FindColumn(rows->def(), u"_" + entry.column);
  const int value = ValueColumn(rows->def(), key);
  if (key < 0 || value < 0) return Status::OK();
  HERBAL_RETURN_IF_ERROR(
      rows->EnsureColumns({static_cast<size_t>(key), static_cast<size_t>(value)}));
  for (size_t r = 0; r < rows->row_count(); ++r) {
    int64_t id = 0;
    const Cell& cell = rows->Value(r, static_cast<size_t>(value));
    if (!Integer(rows->Value(r, static_cast<size_t>(key)), &id) || cell.is_null) continue;
    std::u16string& joined = out->by_id[static_cast<uint32_t>(id)];
    if (!joined.empty()) joined += u';';
    joined += CellText(cell);
  }
  out->known = true;
  return Status::OK();
}

Status ComplexColumns::Lookup(uint32_t complex_id, uint32_t id, std::u16string* out,
                              bool* is_null) const {
  *is_null = true;
  out->clear();
  if (!index_loaded_) index_status_ = LoadIndex();
  HERBAL_RETURN_IF_ERROR(index_status_);
  auto entry = index_.find(complex_id);
  if (entry == index_.end()) return Status::OK();
  auto [it, added] = values_.try_emplace(complex_id);
  if (added) it->second.status = LoadValues(entry->second, &it->second);
  HERBAL_RETURN_IF_ERROR(it->second.status);
  if (!it->second.known) return Status::OK();
  // A known column with no rows for this id holds no values: empty, not NULL.
  *is_null = false;
  if (auto v = it->second.by_id.find(id); v != it->second.by_id.end()) *out = v->second;
  return Status::OK();
}

}  // namespace herbal::driver
