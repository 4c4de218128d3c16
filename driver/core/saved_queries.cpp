#include "driver/core/saved_queries.h"

#include <algorithm>
#include <map>

#include "common/unicode.h"
#include "driver/core/snapshot.h"
#include "driver/core/value_decoder.h"
#include "jet/names.h"

namespace herbal::driver {
namespace {

int Column(const jet::TableDef& def, std::u16string_view name) {
  for (size_t i = 0; i < def.columns.size(); ++i) {
    if (jet::SameName(def.columns[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

Status ReadSavedQueries(Snapshot* snapshot, const std::vector<CatalogObject>& objects,
                        std::vector<SavedQuery>* out) {
  out->clear();
  std::map<uint32_t, size_t> by_id;
  for (const CatalogObject& o : objects) {
    if (o.kind != CatalogObject::Kind::kQuery) continue;
    by_id[o.id] = out->size();
    out->push_back({o.name, {}});
  }
  size_t table;
  if (out->empty() || !snapshot->FindTable(u"MSysQueries", &table).ok()) return Status::OK();
  TableData* rows = nullptr;
  HERBAL_RETURN_IF_ERROR(snapshot->Table(table, &rows));
  const jet::TableDef& def = rows->def();
  const int object = Column(def, u"ObjectId"), attribute = Column(def, u"Attribute"),
            flag = Column(def, u"Flag"), name1 = Column(def, u"Name1"),
            name2 = Column(def, u"Name2"), expression = Column(def, u"Expression");
  if (object < 0 || attribute < 0 || flag < 0 || name1 < 0 || name2 < 0 || expression < 0) {
    return Status::OK();
  }
  std::vector<size_t> columns;
  for (int c : {object, attribute, flag, name1, name2, expression}) {
    columns.push_back(static_cast<size_t>(c));
  }
  HERBAL_RETURN_IF_ERROR(rows->EnsureColumns(columns));
  for (size_t r = 0; r < rows->row_count(); ++r) {
    auto it = by_id.find(static_cast<uint32_t>(CellInteger(rows->Value(r, object))));
    if (it == by_id.end()) continue;
    QueryRow row;
    row.attribute = static_cast<int>(CellInteger(rows->Value(r, attribute)));
    row.flag = static_cast<int>(CellInteger(rows->Value(r, flag)));
    row.name1 = rows->Value(r, name1).text;
    row.name2 = rows->Value(r, name2).text;
    row.expression = rows->Value(r, expression).text;
    (*out)[it->second].rows.push_back(std::move(row));
  }
  for (SavedQuery& q : *out) {
    std::stable_sort(q.rows.begin(), q.rows.end(), [](const QueryRow& a, const QueryRow& b) {
      return a.attribute < b.attribute;
    });
  }
  return Status::OK();
}

}  // namespace herbal::driver
