#include "writer/database_writer.h"

#include <algorithm>
#include <cassert>

#include "common/unicode.h"
#include "jet/coding.h"
#include "jet/header.h"
#include "jet/layout.h"
#include "jet/names.h"
#include "jet/text_codec.h"
#include "writer/column_value.h"
#include "writer/page_builder.h"
#include "writer/table_layout.h"

namespace herbal::writer {

using namespace jet;
using namespace jet::jet4;

namespace {

constexpr uint32_t kFirstMapPage = 1;
constexpr uint32_t kMaxPages = static_cast<uint32_t>(kMaxFileSize / kPageSize);
constexpr size_t kMaxMemoBytes = kMemoMaxLength;

std::u16string ToUtf16(std::string_view utf8) {
  // Names are checked before they get here.
  return Utf8ToUtf16(utf8).value_or(u"");
}

std::string MemoHeader(uint32_t length_and_flags, uint32_t pg_row) {
  std::string h(kMemoHeaderSize, '\0');
  PutU32(h.data(), length_and_flags);
  PutU32(h.data() + 4, pg_row);
  return h;
}

PhysicalColumn Column(std::u16string name, uint8_t type, uint16_t length, bool fixed) {
  PhysicalColumn c;
  c.name = std::move(name);
  c.type = type;
  c.length = length;
  c.fixed = fixed;
  return c;
}

// The columns of Access's own MSysObjects, in its order.
std::vector<PhysicalColumn> CatalogColumns() {
  return {
      Column(u"Id", kTypeLong, 4, true),
      Column(u"ParentId", kTypeLong, 4, true),
      Column(u"Name", kTypeText, 510, false),
      Column(u"Type", kTypeInteger, 2, true),
      Column(u"DateCreate", kTypeDateTime, 8, true),
      Column(u"DateUpdate", kTypeDateTime, 8, true),
      Column(u"Owner", kTypeBinary, 255, false),
      Column(u"Flags", kTypeLong, 4, true),
      Column(u"Database", kTypeMemo, 0, false),
      Column(u"Connect", kTypeMemo, 0, false),
      Column(u"ForeignName", kTypeText, 510, false),
      Column(u"RmtInfoShort", kTypeBinary, 255, false),
      Column(u"RmtInfoLong", kTypeOle, 0, false),
      Column(u"Lv", kTypeOle, 0, false),
      Column(u"LvProp", kTypeOle, 0, false),
      Column(u"LvModule", kTypeOle, 0, false),
      Column(u"LvExtra", kTypeOle, 0, false),
  };
}

// How each type but Text is stored: its Jet type and its bytes in the row. A
// Yes/No value is the column's null-mask bit and takes no bytes; a memo is
// variable, everything else fixed.
struct StoredType {
  ColumnType type;
  uint8_t jet_type;
  uint16_t length;
};
constexpr StoredType kStoredTypes[] = {
    {ColumnType::kMemo, kTypeMemo, 0},       {ColumnType::kByte, kTypeByte, 1},
    {ColumnType::kInteger, kTypeInteger, 2}, {ColumnType::kLong, kTypeLong, 4},
    {ColumnType::kSingle, kTypeSingle, 4},   {ColumnType::kDouble, kTypeDouble, 8},
    {ColumnType::kCurrency, kTypeMoney, 8},  {ColumnType::kDateTime, kTypeDateTime, 8},
    {ColumnType::kYesNo, kTypeBool, 0},
};

PhysicalColumn UserColumn(const ColumnDefinition& definition) {
  if (definition.type == ColumnType::kText) {
    return Column(ToUtf16(definition.name), kTypeText,
                  static_cast<uint16_t>(2 * definition.max_chars), false);
  }
  for (const StoredType& stored : kStoredTypes) {
    if (stored.type == definition.type) {
      return Column(ToUtf16(definition.name), stored.jet_type, stored.length,
                    definition.type != ColumnType::kMemo);
    }
  }
  return {};
}

}  // namespace

struct TableState {
  TableDefinition definition;
  TableLayout layout;
  uint32_t tdef_page = 0;
  std::optional<PageBuilder> data;  // the open data page, if any
  uint32_t data_page = 0;
  std::optional<PageBuilder> lval;  // the open long-value page, if any
  uint32_t lval_page = 0;
  std::vector<uint32_t> data_pages;
  uint32_t rows = 0;
};

struct DatabaseWriter::Impl {
  DatabaseOptions options;
  std::u16string password;
  OutputFile* file = nullptr;
  TableState catalog;
  std::vector<TableState> tables;
  uint32_t next_page = 0;
  bool finished = false;
  Status failure;  // a write that failed: the file is incomplete

  Status Allocate(uint32_t* page) {
    if (next_page >= kMaxPages) {
      return Status::InvalidArgument("the database would grow beyond 2 GiB, the format's limit");
    }
    *page = next_page++;
    return Status::OK();
  }

  Status WritePage(uint32_t page, const std::string& bytes) {
    assert(bytes.size() == kPageSize);
    return file->WriteAt(uint64_t{page} * kPageSize, bytes);
  }

  // Adds a row to the table's open data page, opening a new one when full.
  Status AddDataRow(TableState& t, const std::string& row, uint32_t* pg_row) {
    if (t.data && !t.data->Fits(row.size())) {
      HERBAL_RETURN_IF_ERROR(WritePage(t.data_page, t.data->bytes()));
      t.data.reset();
    }
    if (!t.data) {
      HERBAL_RETURN_IF_ERROR(Allocate(&t.data_page));
      t.data.emplace(t.tdef_page);
      t.data_pages.push_back(t.data_page);
    }
    *pg_row = PageRow(t.data_page, t.data->Add(row));
    return Status::OK();
  }

  Status AddLvalRow(TableState& t, const std::string& row, uint32_t* pg_row) {
    if (t.lval && !t.lval->Fits(row.size())) {
      HERBAL_RETURN_IF_ERROR(WritePage(t.lval_page, t.lval->bytes()));
      t.lval.reset();
    }
    if (!t.lval) {
      HERBAL_RETURN_IF_ERROR(Allocate(&t.lval_page));
      t.lval.emplace(kLvalOwner);
    }
    *pg_row = PageRow(t.lval_page, t.lval->Add(row));
    return Status::OK();
  }

  // Stores a memo's bytes outside the row and returns its 12-byte header.
  Status StoreLongValue(TableState& t, const std::string& data, std::string* header) {
    const auto length = static_cast<uint32_t>(data.size());
    if (data.size() <= kMemoMaxSingleRow) {
      uint32_t pg_row = 0;
      HERBAL_RETURN_IF_ERROR(AddLvalRow(t, data, &pg_row));
      *header = MemoHeader(length | kMemoSingleRow, pg_row);
      return Status::OK();
    }
    // A chain of rows, each [next pg_row][chunk]. Writing the last chunk
    // first means each row's successor is already placed; readers follow the
    // pointers, so the physical order does not matter.
    const size_t chunks = (data.size() + kMemoChunk - 1) / kMemoChunk;
    uint32_t next = 0;
    for (size_t i = chunks; i-- > 0;) {
      std::string row(kMemoChainLink, '\0');
      PutU32(row.data(), next);
      row.append(data, i * kMemoChunk, kMemoChunk);
      HERBAL_RETURN_IF_ERROR(AddLvalRow(t, row, &next));
    }
    *header = MemoHeader(length, next);
    return Status::OK();
  }

  Status AddRow(TableState& t, const RowValues& values);
  Status Finish();
  Status WriteCatalogRows(std::vector<uint32_t>* pages);
  Status OwnedMapRow(const std::vector<uint32_t>& data_pages, std::string* row);
};

Status DatabaseWriter::Impl::AddRow(TableState& t, const RowValues& values) {
  const std::vector<ColumnDefinition>& columns = t.definition.columns;
  if (values.size() != columns.size()) {
    return Status::InvalidArgument("row has " + std::to_string(values.size()) + " values, " +
                                   std::to_string(columns.size()) + " expected");
  }
  std::vector<Cell> cells(columns.size());
  std::vector<bool> is_memo(columns.size(), false);
  size_t minimal_variable = 0;  // with every memo out of the row
  for (size_t i = 0; i < columns.size(); ++i) {
    const ColumnDefinition& column = columns[i];
    auto fail = [&](const Status& s) {
      return Status::InvalidArgument("column " + std::to_string(i + 1) + " (" + column.name +
                                     "): " + s.message());
    };
    if (!values[i]) {
      if (column.type == ColumnType::kYesNo) {
        return fail(Status::InvalidArgument(
            "a Yes/No value cannot be NULL (an empty field): write Yes or No"));
      }
      continue;
    }
    std::string_view value = *values[i];
    if (column.type != ColumnType::kText && column.type != ColumnType::kMemo) {
      std::string bytes;
      bool yes = true;
      Status s = EncodeColumnValue(column.type, value, &bytes, &yes);
      if (!s.ok()) return fail(s);
      if (yes) cells[i] = std::move(bytes);  // a No is the cleared bit of a NULL
      continue;
    }
    size_t bad = 0;
    std::optional<std::u16string> units = Utf8ToUtf16(value, &bad);
    if (!units) {
      return fail(Status::InvalidArgument("invalid UTF-8 at byte " + std::to_string(bad + 1) +
                                          " of the value"));
    }
    // Readers of the file disagree on a NUL inside text (C strings end
    // there, others keep it), so none is written.
    if (size_t nul = units->find(u'\0'); nul != std::u16string::npos) {
      return fail(Status::InvalidArgument("NUL character at character " + std::to_string(nul + 1) +
                                          " of the value"));
    }
    if (column.type == ColumnType::kText && units->size() > static_cast<size_t>(column.max_chars)) {
      return fail(Status::InvalidArgument(
          "value has " + std::to_string(units->size()) + " characters, more than the " +
          std::to_string(column.max_chars) + " of " + ColumnTypeName(column)));
    }
    cells[i].emplace();
    Status s = EncodeJet4Text(*units, &*cells[i]);
    if (!s.ok()) return fail(s);
    if (column.type == ColumnType::kMemo) {
      if (cells[i]->size() > kMaxMemoBytes) {
        return fail(Status::InvalidArgument("value takes " + std::to_string(cells[i]->size()) +
                                            " bytes, more than the 16777215 a memo holds"));
      }
      is_memo[i] = true;
      minimal_variable += kMemoHeaderSize;
    } else {
      minimal_variable += cells[i]->size();
    }
  }
  size_t row_size = t.layout.RowSize(minimal_variable);
  if (row_size > kMaxRowSize) {
    return Status::InvalidArgument("row takes " + std::to_string(row_size) +
                                   " bytes without its memo values, more than the " +
                                   std::to_string(kMaxRowSize) + " a row holds");
  }
  // Short memos stay in the row, as Access keeps them, while the row fits.
  for (size_t i = 0; i < cells.size(); ++i) {
    if (!is_memo[i]) continue;
    std::string data = std::move(*cells[i]);
    if (data.size() <= kMemoMaxInline && row_size + data.size() <= kMaxRowSize) {
      row_size += data.size();
      *cells[i] = MemoHeader(static_cast<uint32_t>(data.size()) | kMemoInline, 0) + data;
    } else {
      Status s = StoreLongValue(t, data, &*cells[i]);
      if (!s.ok()) return failure = s;
    }
  }
  uint32_t pg_row = 0;
  Status s = AddDataRow(t, t.layout.EncodeRow(cells), &pg_row);
  if (!s.ok()) return failure = s;
  ++t.rows;
  return Status::OK();
}

Status DatabaseWriter::Impl::WriteCatalogRows(std::vector<uint32_t>* pages) {
  struct Object {
    uint32_t id, parent;
    std::u16string name;
    uint16_t type;
    uint32_t flags;
  };
  std::vector<Object> objects = {
      {kTablesContainerId, kTablesContainerParent, u"Tables", kObjectTypeContainer,
       kFlagsSystemObject},
      {kCatalogTdefPage, kTablesContainerId, u"MSysObjects", kObjectTypeTable, kFlagsSystemObject},
  };
  for (const TableState& t : tables) {
    objects.push_back(
        {t.tdef_page, kTablesContainerId, ToUtf16(t.definition.name), kObjectTypeTable, 0});
  }
  const std::string date = F64Bytes(options.creation_date);
  for (const Object& o : objects) {
    std::vector<Cell> cells(catalog.layout.columns().size());
    cells[0] = U32Bytes(o.id);
    cells[1] = U32Bytes(o.parent);
    cells[2] = Utf16LeBytes(o.name);
    cells[3] = U16Bytes(o.type);
    cells[4] = date;
    cells[5] = date;
    cells[7] = U32Bytes(o.flags);
    uint32_t pg_row = 0;
    HERBAL_RETURN_IF_ERROR(AddDataRow(catalog, catalog.layout.EncodeRow(cells), &pg_row));
    ++catalog.rows;
  }
  HERBAL_RETURN_IF_ERROR(WritePage(catalog.data_page, catalog.data->bytes()));
  catalog.data.reset();
  *pages = catalog.data_pages;
  return Status::OK();
}

// The owned-pages map: type 0 when the pages lie within 512 of the first,
// else type 1 with one bitmap page per 32736 pages of the file.
Status DatabaseWriter::Impl::OwnedMapRow(const std::vector<uint32_t>& data_pages,
                                         std::string* row) {
  row->assign(kMapRowSize, '\0');
  if (data_pages.empty()) return Status::OK();
  const uint32_t first = data_pages.front();
  const uint32_t last = data_pages.back();
  if (last - first < kMapType0Pages) {
    (*row)[0] = 0x00;
    PutU32(row->data() + 1, first);
    for (uint32_t page : data_pages) {
      uint32_t bit = page - first;
      (*row)[5 + bit / 8] = static_cast<char>((*row)[5 + bit / 8] | (1 << (bit % 8)));
    }
    return Status::OK();
  }
  (*row)[0] = 0x01;
  size_t i = 0;
  while (i < data_pages.size()) {
    const uint32_t slot = data_pages[i] / kBitmapPagePages;
    assert(slot < kMapType1Slots);
    std::string bitmap(kPageSize, '\0');
    bitmap[0] = static_cast<char>(kPageTypeUsageBitmap);
    bitmap[1] = 0x01;
    for (; i < data_pages.size() && data_pages[i] / kBitmapPagePages == slot; ++i) {
      uint32_t bit = data_pages[i] % kBitmapPagePages;
      char& byte = bitmap[kBitmapPageHeader + bit / 8];
      byte = static_cast<char>(byte | (1 << (bit % 8)));
    }
    uint32_t page = 0;
    HERBAL_RETURN_IF_ERROR(Allocate(&page));
    HERBAL_RETURN_IF_ERROR(WritePage(page, bitmap));
    PutU32(row->data() + 1 + 4 * slot, page);
  }
  return Status::OK();
}

Status DatabaseWriter::Impl::Finish() {
  for (TableState& t : tables) {
    if (t.data) HERBAL_RETURN_IF_ERROR(WritePage(t.data_page, t.data->bytes()));
    if (t.lval) HERBAL_RETURN_IF_ERROR(WritePage(t.lval_page, t.lval->bytes()));
    t.data.reset();
    t.lval.reset();
  }
  std::vector<uint32_t> catalog_pages;
  HERBAL_RETURN_IF_ERROR(WriteCatalogRows(&catalog_pages));

  // Usage maps: an owned map and a free-space map (empty: nothing is free)
  // per table, as rows of map pages owned by no table.
  std::vector<TableState*> all = {&catalog};
  for (TableState& t : tables) all.push_back(&t);
  PageBuilder map_page(0);
  uint32_t map_page_no = kFirstMapPage;
  struct MapRefs {
    uint32_t owned, free;
  };
  std::vector<MapRefs> refs;
  const std::string empty_map(kMapRowSize, '\0');
  for (TableState* t : all) {
    std::string owned;
    HERBAL_RETURN_IF_ERROR(OwnedMapRow(t->data_pages, &owned));
    if (!map_page.Fits(2 * kMapRowSize + 2)) {
      HERBAL_RETURN_IF_ERROR(WritePage(map_page_no, map_page.bytes()));
      map_page = PageBuilder(0);
      HERBAL_RETURN_IF_ERROR(Allocate(&map_page_no));
    }
    MapRefs r;
    r.owned = PageRow(map_page_no, map_page.Add(owned));
    r.free = PageRow(map_page_no, map_page.Add(empty_map));
    refs.push_back(r);
  }
  HERBAL_RETURN_IF_ERROR(WritePage(map_page_no, map_page.bytes()));

  for (size_t i = 0; i < all.size(); ++i) {
    const TableState& t = *all[i];
    HERBAL_RETURN_IF_ERROR(WritePage(
        t.tdef_page, t.layout.EncodeDefinition(i == 0, t.rows, refs[i].owned, refs[i].free)));
  }

  JetHeader header;
  header.sort_order = options.sort_order;
  header.creation_date = options.creation_date;
  header.password = password;
  std::string page0;
  HERBAL_RETURN_IF_ERROR(EncodeJetHeader(header, &page0));
  return WritePage(0, page0);
}

DatabaseWriter::DatabaseWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
DatabaseWriter::~DatabaseWriter() = default;

Status DatabaseWriter::Create(std::vector<TableDefinition> tables, const DatabaseOptions& options,
                              OutputFile* file, std::unique_ptr<DatabaseWriter>* writer) {
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  impl->file = file;
  size_t bad = 0;
  std::optional<std::u16string> password = Utf8ToUtf16(options.password, &bad);
  if (!password) {
    return Status::InvalidArgument("database password: invalid UTF-8 at byte " +
                                   std::to_string(bad + 1));
  }
  impl->password = *password;
  if (options.sort_order != 2052 && options.sort_order != 1033) {
    return Status::InvalidArgument("sort order " + std::to_string(options.sort_order) +
                                   " is not supported (2052 Chinese PRC or 1033 General)");
  }
  {
    // Let the header encoder judge the password and the date now, before
    // any row is written.
    JetHeader header;
    header.password = impl->password;
    header.creation_date = options.creation_date;
    std::string page0;
    HERBAL_RETURN_IF_ERROR(EncodeJetHeader(header, &page0));
  }
  if (tables.empty()) return Status::InvalidArgument("no table to write");

  impl->catalog.definition.name = "MSysObjects";
  impl->catalog.layout = TableLayout(CatalogColumns(), options.sort_order);
  impl->catalog.tdef_page = kCatalogTdefPage;
  impl->next_page = kCatalogTdefPage + 1;
  for (size_t i = 0; i < tables.size(); ++i) {
    TableDefinition& definition = tables[i];
    const std::string where = "table \"" + definition.name + "\": ";
    Status s = CheckName(definition.name, "table name");
    if (!s.ok()) return s;
    if (SameName(definition.name, "MSysObjects")) {
      return Status::InvalidArgument(where + "the name of the catalog table is reserved");
    }
    for (size_t j = 0; j < i; ++j) {
      if (SameName(tables[j].name, definition.name)) {
        return Status::InvalidArgument("duplicate table name \"" + definition.name + "\" (table " +
                                       std::to_string(j + 1) + " is \"" + tables[j].name + "\")");
      }
    }
    if (definition.columns.empty()) return Status::InvalidArgument(where + "has no column");
    TableDefinition checked;
    checked.name = definition.name;
    std::vector<PhysicalColumn> physical;
    for (ColumnDefinition& column : definition.columns) {
      if (column.type == ColumnType::kText &&
          (column.max_chars < 1 || column.max_chars > static_cast<int>(kMaxTextChars))) {
        return Status::InvalidArgument(where + "column \"" + column.name +
                                       "\": a Text column holds 1 to 255 characters");
      }
      physical.push_back(UserColumn(column));
      s = AddColumn(&checked, column);
      if (!s.ok()) return Status::InvalidArgument(where + s.message());
    }
    TableState state;
    state.definition = std::move(checked);
    state.layout = TableLayout(std::move(physical), options.sort_order);
    if (state.layout.DefinitionSize() > kTdefMaxSize) {
      return Status::InvalidArgument(where + "its definition takes " +
                                     std::to_string(state.layout.DefinitionSize()) +
                                     " bytes, more than one page holds (4088): use fewer columns "
                                     "or shorter names");
    }
    if (state.layout.RowSize(0) > kMaxRowSize) {
      return Status::InvalidArgument(where + "has too many columns for one row");
    }
    state.tdef_page = impl->next_page++;
    impl->tables.push_back(std::move(state));
  }
  writer->reset(new DatabaseWriter(std::move(impl)));
  return Status::OK();
}

Status DatabaseWriter::AddRow(size_t table_index, const RowValues& values) {
  if (!impl_->failure.ok()) return impl_->failure;
  if (impl_->finished) return Status::InvalidArgument("the database is already finished");
  if (table_index >= impl_->tables.size()) {
    return Status::InvalidArgument("no table number " + std::to_string(table_index));
  }
  return impl_->AddRow(impl_->tables[table_index], values);
}

Status DatabaseWriter::Finish() {
  if (!impl_->failure.ok()) return impl_->failure;
  if (impl_->finished) return Status::InvalidArgument("the database is already finished");
  impl_->finished = true;
  Status s = impl_->Finish();
  if (!s.ok()) impl_->failure = s;
  return s;
}

uint32_t DatabaseWriter::row_count(size_t table_index) const {
  return table_index < impl_->tables.size() ? impl_->tables[table_index].rows : 0;
}

}  // namespace herbal::writer
