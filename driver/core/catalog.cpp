#include "driver/core/catalog.h"

#include <charconv>
#include <map>

#include "common/ascii.h"
#include "common/unicode.h"
#include "driver/core/property_block.h"
#include "driver/core/row_reader.h"
#include "driver/core/table_definition.h"
#include "driver/core/value_decoder.h"
#include "jet/coding.h"

namespace herbal::driver {

using jet::JetLayout;
using jet::LayoutFor;
using jet::TableDef;
using jet::TextDecoder;
namespace {

int FindColumn(const TableDef& def, std::u16string_view name) {
  for (size_t i = 0; i < def.columns.size(); ++i) {
    if (EqualsIgnoringAsciiCase(def.columns[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

// The result type of each calculated column, from its "ResultType" property;
// a calculated column without one keeps its descriptor's type.
void SetResultTypes(std::string_view props, TableDef* def) {
  bool any = false;
  for (const jet::ColumnDef& c : def->columns) any |= c.calculated;
  if (!any || props.empty()) return;
  const std::map<std::u16string, std::string> types = PropertyValues(props, u"ResultType");
  for (jet::ColumnDef& c : def->columns) {
    auto it = types.find(c.name);
    if (c.calculated && it != types.end() && it->second.size() == 1) {
      c.result_type = static_cast<uint8_t>(it->second[0]);
    }
  }
}

}  // namespace

Status ReadCatalog(const JetFile& file, const TextDecoder& text, std::vector<CatalogTable>* tables,
                   std::vector<CatalogObject>* others) {
  tables->clear();
  if (others != nullptr) others->clear();
  TableDef objects;
  Status s = ReadTableDef(file, text, jet::kCatalogTdefPage, &objects);
  if (!s.ok()) {
    return Status::InvalidArgument("not an Access file: no catalog on page 2 (" + s.message() +
                                   ")");
  }
  const int id_col = FindColumn(objects, u"Id");
  const int name_col = FindColumn(objects, u"Name");
  const int type_col = FindColumn(objects, u"Type");
  const int flags_col = FindColumn(objects, u"Flags");
  const int props_col = FindColumn(objects, u"LvProp");
  // Where a link leads (absent from catalogs of files with no links).
  const int database_col = FindColumn(objects, u"Database");
  const int foreign_col = FindColumn(objects, u"ForeignName");
  const int connect_col = FindColumn(objects, u"Connect");
  if (id_col < 0 || name_col < 0 || type_col < 0 || flags_col < 0 || props_col < 0) {
    return Status::InvalidArgument(
        "not an Access file: the catalog lacks one of the columns Id, Name, Type, Flags, LvProp");
  }
  // libmdb renders these five through its type converters; another type
  // leaks or misreads there.
  const struct {
    int column;
    uint8_t type;
  } expected[] = {{id_col, jet::kTypeLong},
                  {name_col, jet::kTypeText},
                  {type_col, jet::kTypeInteger},
                  {flags_col, jet::kTypeLong},
                  {props_col, jet::kTypeOle}};
  for (const auto& e : expected) {
    if (objects.columns[e.column].jet_type != e.type) {
      return Status::InvalidArgument("not an Access file: catalog column \"" +
                                     Utf16ToUtf8(objects.columns[e.column].name) + "\" has type " +
                                     std::to_string(objects.columns[e.column].jet_type));
    }
  }
  std::vector<uint32_t> pages;
  HERBAL_RETURN_IF_ERROR(ListDataPages(file, objects, &pages));
  const JetLayout& layout = LayoutFor(file.jet3());
  ValueDecoder values(file, text);
  std::string page;
  std::vector<RawField> fields;
  Cell id, name, type, flags, props;
  for (uint32_t page_no : pages) {
    HERBAL_RETURN_IF_ERROR(file.ReadPage(page_no, &page));
    uint16_t rows = 0;
    HERBAL_RETURN_IF_ERROR(RowCount(layout, page, page_no, &rows));
    for (uint16_t r = 0; r < rows; ++r) {
      RowSpan span;
      HERBAL_RETURN_IF_ERROR(FindRow(layout, page, page_no, r, &span));
      // libmdb skips the rows flagged 0x4000 (deleted ones and overflow
      // pointers) and reads all others where they lie, moved rows included.
      if ((span.flags & jet::kRowOverflow) || span.end == span.start) continue;
      HERBAL_RETURN_IF_ERROR(CrackRow(layout, objects, page, page_no, r, span, &fields));
      for (size_t c = 0; c < objects.columns.size(); ++c) {
        Cell cell;
        HERBAL_RETURN_IF_ERROR(values.Decode(objects.columns[c], page, fields[c], &cell));
      }
      HERBAL_RETURN_IF_ERROR(values.Decode(objects.columns[id_col], page, fields[id_col], &id));
      HERBAL_RETURN_IF_ERROR(
          values.Decode(objects.columns[name_col], page, fields[name_col], &name));
      HERBAL_RETURN_IF_ERROR(
          values.Decode(objects.columns[type_col], page, fields[type_col], &type));
      HERBAL_RETURN_IF_ERROR(
          values.Decode(objects.columns[flags_col], page, fields[flags_col], &flags));
      // libmdb parses the property block of every table entry, whatever its
      // id, and of entries whose type reads as NULL here, which it may take
      // for tables.
      const bool maybe_table = type.is_null || CellInteger(type) == jet::kObjectTypeTable;
      props.bytes.clear();
      if (maybe_table && !fields[props_col].is_null && fields[props_col].length > 0) {
        HERBAL_RETURN_IF_ERROR(
            values.Decode(objects.columns[props_col], page, fields[props_col], &props));
        HERBAL_RETURN_IF_ERROR(CheckPropertyBlock(props.bytes, Utf16ToUtf8(name.text)));
      }
      if (type.is_null || id.is_null) continue;
      const int64_t object_type = CellInteger(type) & jet::kObjectTypeMask;
      if (others != nullptr &&
          (object_type == jet::kObjectTypeQuery || object_type == jet::kObjectTypeAccessLink ||
           object_type == jet::kObjectTypeOdbcLink)) {
        CatalogObject o;
        o.kind = object_type == jet::kObjectTypeQuery        ? CatalogObject::Kind::kQuery
                 : object_type == jet::kObjectTypeAccessLink ? CatalogObject::Kind::kAccessLink
                                                             : CatalogObject::Kind::kOdbcLink;
        o.name = name.text;
        o.id = static_cast<uint32_t>(CellInteger(id));
        o.flags = flags.is_null ? 0 : static_cast<uint32_t>(CellInteger(flags));
        Cell cell;
        for (auto [col, out] :
             {std::pair{database_col, &o.database}, std::pair{foreign_col, &o.foreign_name},
              std::pair{connect_col, &o.connect}}) {
          if (col < 0) continue;
          HERBAL_RETURN_IF_ERROR(values.Decode(objects.columns[col], page, fields[col], &cell));
          *out = cell.is_null ? std::u16string() : cell.text;
        }
        others->push_back(std::move(o));
        continue;
      }
      if (CellInteger(type) != jet::kObjectTypeTable) continue;
      CatalogTable t;
      const uint32_t object_id = static_cast<uint32_t>(CellInteger(id));
      const uint32_t tdef_page = object_id & jet::kObjectIdPageMask;
      Status def_status = ReadTableDef(file, text, tdef_page, &t.def);
      if (!def_status.ok()) {
        constexpr std::string_view kPrefix = "damaged Access file: ";
        std::string_view why = def_status.message();
        if (why.substr(0, kPrefix.size()) == kPrefix) why.remove_prefix(kPrefix.size());
        return Status::Corruption("damaged Access file: catalog entry \"" + Utf16ToUtf8(name.text) +
                                  "\" on page " + std::to_string(page_no) + ": " +
                                  std::string(why));
      }
      SetResultTypes(props.bytes, &t.def);
      t.flags = flags.is_null ? 0 : static_cast<uint32_t>(CellInteger(flags));
      t.def.name = name.text;
      t.def.system = (t.flags & jet::kFlagsSystemTable) != 0;
      tables->push_back(std::move(t));
    }
  }
  return Status::OK();
}

}  // namespace herbal::driver
