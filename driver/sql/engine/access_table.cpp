#include "driver/sql/engine/access_table.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <numeric>
#include <optional>
#include <unordered_map>

#include "common/unicode.h"
#include "driver/core/collation.h"
#include "driver/core/column_index.h"
#include "driver/core/table_data.h"
#include "driver/core/value_decoder.h"
#include "driver/sql/dialect/access_tokenizer.h"
#include "driver/sql/engine/access_text.h"
#include "driver/sql/functions/function_support.h"

namespace herbal::driver::sql {
namespace {

// Above this many rows a query's columns are decoded for the whole table
// once (and kept); at or below it, row by row from the pages.
constexpr size_t kRowByRowLimit = 256;

enum class Kind { kInteger, kBoolean, kReal, kText, kPlainText, kBlob };

Kind KindOf(ColumnType type) {
  switch (type) {
    case ColumnType::kBoolean:
      return Kind::kBoolean;
    case ColumnType::kByte:
    case ColumnType::kInteger:
    case ColumnType::kLong:
    case ColumnType::kBigInt:
      return Kind::kInteger;
    case ColumnType::kCurrency:
    case ColumnType::kSingle:
    case ColumnType::kDouble:
    case ColumnType::kNumeric:
      return Kind::kReal;
    case ColumnType::kText:
    case ColumnType::kMemo:
      return Kind::kText;
    case ColumnType::kDateTime:
    case ColumnType::kGuid:
      return Kind::kPlainText;
    case ColumnType::kBinary:
    case ColumnType::kOle:
      return Kind::kBlob;
  }
  return Kind::kBlob;
}

const char* DeclaredType(Kind kind) {
  switch (kind) {
    case Kind::kInteger:
    case Kind::kBoolean:
      return "INTEGER";
    case Kind::kReal:
      return "REAL";
    case Kind::kText:
      return "TEXT COLLATE ACCESS";
    case Kind::kPlainText:
      return "TEXT";
    case Kind::kBlob:
      return "BLOB";
  }
  return "BLOB";
}

// Long values live outside the row: decoded only when asked for.
bool IsLong(ColumnType type) { return type == ColumnType::kMemo || type == ColumnType::kOle; }

struct Vtab : sqlite3_vtab {
  TableSource* source = nullptr;
  size_t index = 0;
  std::vector<ColumnType> types;
};

// The operators a lookup answers, as the plan spells them.
enum class Op : char {
  kEqual = 'q',
  kIs = 's',
  kIn = 'n',
  kLess = 'l',
  kLessEqual = 'm',
  kGreater = 'g',
  kGreaterEqual = 'h',
  kIsNull = 'z',  // takes no value
};

std::optional<Op> OpOf(unsigned char op) {
  switch (op) {
    case SQLITE_INDEX_CONSTRAINT_EQ:
      return Op::kEqual;
    case SQLITE_INDEX_CONSTRAINT_IS:
      return Op::kIs;
    case SQLITE_INDEX_CONSTRAINT_LT:
      return Op::kLess;
    case SQLITE_INDEX_CONSTRAINT_LE:
      return Op::kLessEqual;
    case SQLITE_INDEX_CONSTRAINT_GT:
      return Op::kGreater;
    case SQLITE_INDEX_CONSTRAINT_GE:
      return Op::kGreaterEqual;
    case SQLITE_INDEX_CONSTRAINT_ISNULL:
      return Op::kIsNull;
    default:
      return std::nullopt;
  }
}

// A plan, as xBestIndex writes it into idxStr and xFilter reads it back:
// "c<column>:<ops>" for the column looked up in its index, one letter per
// constraint (in argv order, Op's letters; all but IS NULL pass a value),
// "o<column><a|d>" for each ORDER BY term the table sorts by, and
// "u<hex>" for the columns the statement uses.
struct Plan {
  int column = -1;
  std::vector<Op> ops;
  std::vector<std::pair<int, bool>> order;  // column, descending
  uint64_t used = ~uint64_t{0};
};

std::string Encode(const Plan& plan) {
  std::string out;
  if (plan.column >= 0) {
    out.append(1, 'c').append(std::to_string(plan.column)).append(1, ':');
    for (Op op : plan.ops) out += static_cast<char>(op);
    out += " ";
  }
  for (auto [c, desc] : plan.order) {
    out.append(1, 'o').append(std::to_string(c)).append(desc ? "d " : "a ");
  }
  char hex[24];
  std::snprintf(hex, sizeof hex, "u%llx", static_cast<unsigned long long>(plan.used));
  return out + hex;
}

Plan Decode(const char* text) {
  Plan plan;
  if (text == nullptr) return plan;
  std::string_view s(text);
  while (!s.empty()) {
    size_t end = s.find(' ');
    std::string_view item = s.substr(0, end);
    s = end == std::string_view::npos ? std::string_view() : s.substr(end + 1);
    if (item.size() < 2) continue;
    const char* digits = item.data() + 1;
    const char* stop = item.data() + item.size();
    if (item[0] == 'u') {
      unsigned long long used = 0;
      std::from_chars(digits, stop, used, 16);
      plan.used = used;
      continue;
    }
    int column = 0;
    auto [ptr, error] = std::from_chars(digits, stop, column);
    if (error != std::errc()) continue;
    if (item[0] == 'c' && ptr != stop && *ptr == ':') {
      plan.column = column;
      for (++ptr; ptr != stop; ++ptr) plan.ops.push_back(static_cast<Op>(*ptr));
    }
    if (item[0] == 'o') plan.order.emplace_back(column, ptr != stop && *ptr == 'd');
  }
  return plan;
}

struct Cursor : sqlite3_vtab_cursor {
  TableData* table = nullptr;
  bool all_rows = false;       // rows 0..count-1, nothing in `rows`
  std::vector<uint32_t> rows;  // the rows in output order otherwise
  size_t count = 0;
  size_t position = 0;
  // Short columns the statement uses that are not decoded for the whole
  // table: decoded together, once per row, on first use.
  std::vector<size_t> row_columns;
  std::vector<int> slot;  // column -> index in row_columns, or -1
  size_t cached_row = SIZE_MAX;
  std::vector<Cell> row_cells;
  // Memo and OLE columns the statement uses: decoded together for a row
  // when SQLite first asks for one of them there.
  std::vector<size_t> long_columns;
  std::vector<int> long_slot;  // column -> index in long_columns, or -1
  size_t cached_long_row = SIZE_MAX;
  std::vector<Cell> long_cells;

  uint32_t row() const { return all_rows ? static_cast<uint32_t>(position) : rows[position]; }
};

Vtab* VtabOf(sqlite3_vtab_cursor* cursor) { return static_cast<Vtab*>(cursor->pVtab); }

int Fail(sqlite3_vtab* vtab, const Status& status) {
  Vtab* v = static_cast<Vtab*>(vtab);
  if (v->source->error.ok()) v->source->error = status;
  sqlite3_free(vtab->zErrMsg);
  vtab->zErrMsg = sqlite3_mprintf("%s", status.message().c_str());
  return SQLITE_ERROR;
}

int Connect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out,
            char** error) {
  auto* source = static_cast<TableSource*>(aux);
  size_t index = SIZE_MAX;
  if (argc == 4) {
    std::string_view arg(argv[3]);
    std::from_chars(arg.data(), arg.data() + arg.size(), index);
  }
  if (index >= source->schemas.size()) {
    *error = sqlite3_mprintf("access_table: no table number %s", argc == 4 ? argv[3] : "");
    return SQLITE_ERROR;
  }
  const TableSchema& schema = source->schemas[index];
  std::string declaration = "CREATE TABLE x(";
  for (size_t i = 0; i < schema.columns.size(); ++i) {
    declaration += (i ? ", " : "") + QuoteIdentifier(schema.columns[i].name) + " " +
                   DeclaredType(KindOf(schema.columns[i].type));
  }
  declaration += ")";
  int rc = sqlite3_declare_vtab(db, declaration.c_str());
  if (rc != SQLITE_OK) {
    *error = sqlite3_mprintf("%s", sqlite3_errmsg(db));
    return rc;
  }
  auto vtab = std::make_unique<Vtab>();
  std::memset(static_cast<sqlite3_vtab*>(vtab.get()), 0, sizeof(sqlite3_vtab));
  vtab->source = source;
  vtab->index = index;
  for (const ColumnInfo& c : schema.columns) vtab->types.push_back(c.type);
  *out = vtab.release();
  return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* vtab) {
  sqlite3_free(vtab->zErrMsg);
  delete static_cast<Vtab*>(vtab);
  return SQLITE_OK;
}

// Whether a constraint on `column` under `collation` can be looked up in the
// column's index: every column but Memo, OLE and Binary (long or rarely
// compared values), text ranges only in the ACCESS collation the index is
// sorted by. An equality under BINARY or NOCASE holds only for texts that are
// also ACCESS-equal, so the index narrows it too; Date/Time and GUID text is
// compared as stored, so only BINARY is theirs.
bool Indexable(const Vtab& v, int column, Op op, const char* collation) {
  if (column < 0 || static_cast<size_t>(column) >= v.types.size()) return false;
  const ColumnType type = v.types[static_cast<size_t>(column)];
  auto named = [&](const char* name) {
    return collation == nullptr || sqlite3_stricmp(collation, name) == 0;
  };
  const bool equality = op == Op::kEqual || op == Op::kIs || op == Op::kIn || op == Op::kIsNull;
  switch (KindOf(type)) {
    case Kind::kInteger:
    case Kind::kBoolean:
    case Kind::kReal:
      return true;
    case Kind::kText:
      if (IsLong(type)) return false;
      return named(kCollationName) || (equality && (named("BINARY") || named("NOCASE")));
    case Kind::kPlainText:
      return named("BINARY");
    case Kind::kBlob:
      return false;
  }
  return false;
}

// What a value on the right of a comparison looks up in a column's index.
struct Probe {
  enum Kind { kNone, kNulls, kAll, kKey } kind = kAll;
  ColumnIndex::Key key;
  std::string storage;  // what key.bytes views
};

// The probe for `value` against `column`: kNone when no row can match (NULL
// for everything but IS), kNulls for IS NULL, kAll when the comparison's
// outcome depends on affinities the table cannot see (a number against
// text, text that is no number against a number): then every row is offered
// and SQLite decides. A number column compares text that reads as a number
// as that number, as SQLite's numeric affinity has it.
Probe ProbeFor(const Vtab& v, int column, sqlite3_value* value, bool is_op,
               const Collation& collation) {
  Probe probe;
  const ColumnType type = v.types[static_cast<size_t>(column)];
  int value_type = sqlite3_value_type(value);
  if (value_type == SQLITE_NULL) {
    probe.kind = is_op ? Probe::kNulls : Probe::kNone;
    return probe;
  }
  switch (KindOf(type)) {
    case Kind::kInteger:
    case Kind::kBoolean:
    case Kind::kReal: {
      if (value_type == SQLITE_TEXT) {
        sqlite3_value* copy = sqlite3_value_dup(value);
        if (copy == nullptr) return probe;
        const int numeric = sqlite3_value_numeric_type(copy);
        if (numeric == SQLITE_INTEGER || numeric == SQLITE_FLOAT) {
          probe.kind = Probe::kKey;
          probe.key.number = sqlite3_value_double(copy);
        }
        sqlite3_value_free(copy);
        return probe;
      }
      if (value_type == SQLITE_INTEGER || value_type == SQLITE_FLOAT) {
        probe.kind = Probe::kKey;
        probe.key.number = sqlite3_value_double(value);
      }
      return probe;
    }
    case Kind::kText:
      if (value_type != SQLITE_TEXT) return probe;
      probe.storage = collation.SortKey(internal::ValueText16(value));
      break;
    case Kind::kPlainText: {
      if (value_type != SQLITE_TEXT) return probe;
      const std::u16string_view text = internal::ValueText16(value);
      probe.storage.assign(reinterpret_cast<const char*>(text.data()),
                           text.size() * sizeof(char16_t));
      break;
    }
    case Kind::kBlob:
      return probe;
  }
  probe.kind = Probe::kKey;
  probe.key.bytes = probe.storage;
  return probe;
}

// The rows a lookup narrows to: positions [first, last) of the index's
// sorted rows, or the NULL rows, or none.
struct Narrowed {
  bool none = false;
  bool nulls = false;
  std::optional<ColumnIndex::Bound> lower, upper;
  bool any_bound = false;  // a constraint beside IS NULL that rows must meet

  void Tighten(const ColumnIndex& index, Op op, const ColumnIndex::Key& key) {
    any_bound = true;
    const bool low =
        op == Op::kEqual || op == Op::kIs || op == Op::kGreater || op == Op::kGreaterEqual;
    const bool high = op == Op::kEqual || op == Op::kIs || op == Op::kLess || op == Op::kLessEqual;
    const bool inclusive = op != Op::kGreater && op != Op::kLess;
    if (low) {
      const int c = lower ? index.CompareKeys(key, lower->key) : 1;
      if (c > 0) lower = ColumnIndex::Bound{key, inclusive};
      if (c == 0) lower->inclusive = lower->inclusive && inclusive;
    }
    if (high) {
      const int c = upper ? index.CompareKeys(key, upper->key) : -1;
      if (c < 0) upper = ColumnIndex::Bound{key, inclusive};
      if (c == 0) upper->inclusive = upper->inclusive && inclusive;
    }
  }
};

// Probes whose keys the bounds and IN lists borrow: each in a stable home.
using Probes = std::vector<std::unique_ptr<Probe>>;

std::unique_ptr<Probe> MakeProbe(const Vtab& v, int column, sqlite3_value* value, bool is_op,
                                 const Collation& collation) {
  auto probe = std::make_unique<Probe>(ProbeFor(v, column, value, is_op, collation));
  if (probe->kind == Probe::kKey && !probe->storage.empty()) probe->key.bytes = probe->storage;
  return probe;
}

// Applies one constraint to `narrowed`; an IN's keys go to *in_keys (or
// *in_all is set when one of them cannot be looked up).
void Apply(const Vtab& v, const ColumnIndex& index, int column, Op op, sqlite3_value* value,
           const Collation& collation, Narrowed* narrowed, Probes* keep, Probes* in_keys,
           bool* in_all) {
  if (op == Op::kIn) {
    sqlite3_value* item = nullptr;
    for (int rc = sqlite3_vtab_in_first(value, &item); rc == SQLITE_OK && item != nullptr;
         rc = sqlite3_vtab_in_next(value, &item)) {
      auto probe = MakeProbe(v, column, item, false, collation);
      if (probe->kind == Probe::kAll) *in_all = true;
      if (probe->kind == Probe::kKey) in_keys->push_back(std::move(probe));
    }
    narrowed->any_bound = true;
    return;
  }
  auto probe = MakeProbe(v, column, value, op == Op::kIs, collation);
  switch (probe->kind) {
    case Probe::kNone:
      narrowed->none = true;
      return;
    case Probe::kNulls:
      narrowed->nulls = true;
      return;
    case Probe::kAll:
      return;
    case Probe::kKey:
      narrowed->Tighten(index, op, probe->key);
      keep->push_back(std::move(probe));
      return;
  }
}

// The rows of table `index` one constraint set on `column` can match, as
// the planner estimates them: from the index's real counts, and the
// constants SQLite knows at planning time.
double EstimateRows(const Vtab& v, const ColumnIndex& index, int column,
                    const std::vector<std::pair<int, Op>>& constraints, sqlite3_index_info* info,
                    const Collation& collation) {
  const double rows = static_cast<double>(index.sorted().size());
  const double per_key = rows / static_cast<double>(std::max<size_t>(1, index.distinct()));
  double estimate = rows;
  Narrowed narrowed;
  Probes keep, in_keys;
  bool known = true;  // every constraint's value is a constant SQLite gave
  int in_lists = 0;
  for (auto [i, op] : constraints) {
    sqlite3_value* value = nullptr;
    if (op == Op::kIsNull) {
      narrowed.nulls = true;
      continue;
    }
    if (op == Op::kIn) {
      ++in_lists;
      known = false;
      continue;
    }
    if (sqlite3_vtab_rhs_value(info, i, &value) != SQLITE_OK || value == nullptr) {
      known = false;
      if (op == Op::kEqual || op == Op::kIs) {
        estimate = std::min(estimate, per_key);
      } else {
        estimate /= 3;
      }
      continue;
    }
    bool unused = false;
    Apply(v, index, column, op, value, collation, &narrowed, &keep, &in_keys, &unused);
  }
  if (known && in_lists == 0) {
    if (narrowed.none) return 0;
    if (narrowed.nulls) return static_cast<double>(index.nulls().size());
    auto [first, last] = index.Range(narrowed.lower, narrowed.upper);
    return static_cast<double>(last - first);
  }
  if (narrowed.none) return 0;
  if (narrowed.lower || narrowed.upper) {
    auto [first, last] = index.Range(narrowed.lower, narrowed.upper);
    estimate = std::min(estimate, static_cast<double>(last - first));
  }
  // An IN list of a few values.
  if (in_lists > 0) estimate = std::min(estimate, 4 * per_key);
  return estimate;
}

int BestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
  Vtab& v = *static_cast<Vtab*>(vtab);
  TableData* table = nullptr;
  Status s = v.source->file->Rows(v.index, &table);
  if (!s.ok()) return Fail(vtab, s);
  const Collation& collation = v.source->file->collation();

  // The usable constraints the index of each column can answer.
  std::map<int, std::vector<std::pair<int, Op>>> by_column;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    std::optional<Op> op = OpOf(c.op);
    if (!c.usable || !op) continue;
    if (*op == Op::kEqual && sqlite3_vtab_in(info, i, -1)) op = Op::kIn;
    if (!Indexable(v, c.iColumn, *op, sqlite3_vtab_collation(info, i))) continue;
    by_column[c.iColumn].emplace_back(i, *op);
  }
  if (!by_column.empty()) {
    std::vector<size_t> columns;
    for (const auto& [column, constraints] : by_column) columns.push_back(column);
    // The first pass over the pages also decodes the other short columns
    // the statement uses and sorts by, as a scan would: one pass, not two.
    if (!table->HasRows()) {
      for (size_t c = 0; c < v.types.size(); ++c) {
        const bool used = (info->colUsed >> std::min<size_t>(c, 63)) & 1;
        if (used && !IsLong(v.types[c])) columns.push_back(c);
      }
      for (int i = 0; i < info->nOrderBy; ++i) {
        const int c = info->aOrderBy[i].iColumn;
        if (c >= 0 && static_cast<size_t>(c) < v.types.size() && !IsLong(v.types[c])) {
          columns.push_back(static_cast<size_t>(c));
        }
      }
    }
    s = table->EnsureColumns(columns);
    if (!s.ok()) return Fail(vtab, s);
  }
  // Before the rows are read: a page holds some tens of rows.
  const double rows = table->HasRows() ? static_cast<double>(table->row_count())
                                       : static_cast<double>(table->page_count()) * 20 + 1;
  const double lookup = std::log2(rows + 2);

  Plan plan;
  plan.used = info->colUsed;
  double estimate = rows;
  double cost = rows;
  for (const auto& [column, constraints] : by_column) {
    const ColumnIndex& index = table->Index(static_cast<size_t>(column));
    const double e = EstimateRows(v, index, column, constraints, info, collation);
    const double c = lookup + e;
    if (c < cost) {
      cost = c;
      estimate = e;
      plan.column = column;
    }
  }
  if (plan.column >= 0) {
    int argv_index = 0;
    for (auto [i, op] : by_column[plan.column]) {
      // SQLite checks every row offered again: a lookup only narrows.
      if (op != Op::kIsNull) info->aConstraintUsage[i].argvIndex = ++argv_index;
      info->aConstraintUsage[i].omit = 0;
      if (op == Op::kIn) sqlite3_vtab_in(info, i, 1);
      plan.ops.push_back(op);
    }
    const ColumnIndex& index = table->Index(static_cast<size_t>(plan.column));
    bool equality = false;
    for (auto [i, op] : by_column[plan.column]) equality |= op == Op::kEqual || op == Op::kIs;
    if (equality && index.distinct() == index.sorted().size()) {
      info->idxFlags |= SQLITE_INDEX_SCAN_UNIQUE;
    }
  }
  bool sortable = info->nOrderBy > 0;
  for (int i = 0; i < info->nOrderBy; ++i) {
    const int column = info->aOrderBy[i].iColumn;
    if (column < 0 || static_cast<size_t>(column) >= v.types.size() || IsLong(v.types[column])) {
      sortable = false;
    }
  }
  if (sortable) {
    for (int i = 0; i < info->nOrderBy; ++i) {
      plan.order.emplace_back(info->aOrderBy[i].iColumn, info->aOrderBy[i].desc != 0);
    }
    info->orderByConsumed = 1;
    cost += estimate * std::log2(estimate + 1) / 10;
  }
  info->estimatedRows = static_cast<sqlite3_int64>(std::max(1.0, estimate));
  info->estimatedCost = std::max(1.0, cost);
  const std::string encoded = Encode(plan);
  info->idxStr = sqlite3_mprintf("%s", encoded.c_str());
  info->needToFreeIdxStr = 1;
  return SQLITE_OK;
}

int Open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
  auto* cursor = new Cursor;
  std::memset(static_cast<sqlite3_vtab_cursor*>(cursor), 0, sizeof(sqlite3_vtab_cursor));
  *out = cursor;
  return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* cursor) {
  delete static_cast<Cursor*>(cursor);
  return SQLITE_OK;
}

// Orders `rows` by the plan's ORDER BY terms as SQLite would: NULL first,
// numbers numerically, text by collation keys, other text and bytes as
// stored; DESC reverses a term. Each term compares the ranks of the column's
// index (made once per state of the file), so a sort compares integers.
void SortRows(const Plan& plan, TableData* table, std::vector<uint32_t>* rows) {
  struct Term {
    const std::vector<uint32_t>* ranks;
    bool descending;
  };
  std::vector<Term> terms;
  for (auto [column, descending] : plan.order) {
    terms.push_back({&table->Index(static_cast<size_t>(column)).ranks(), descending});
  }
  if (terms.size() == 1) {
    const std::vector<uint32_t>& ranks = *terms[0].ranks;
    if (terms[0].descending) {
      std::stable_sort(rows->begin(), rows->end(),
                       [&](uint32_t a, uint32_t b) { return ranks[a] > ranks[b]; });
    } else {
      std::stable_sort(rows->begin(), rows->end(),
                       [&](uint32_t a, uint32_t b) { return ranks[a] < ranks[b]; });
    }
    return;
  }
  std::stable_sort(rows->begin(), rows->end(), [&](uint32_t a, uint32_t b) {
    for (const Term& t : terms) {
      const uint32_t x = (*t.ranks)[a], y = (*t.ranks)[b];
      if (x != y) return t.descending ? x > y : x < y;
    }
    return false;
  });
}

// The rows a lookup on plan.column offers, ascending.
void LookUp(const Vtab& v, const Plan& plan, TableData* table, int argc, sqlite3_value** argv,
            std::vector<uint32_t>* out) {
  const Collation& collation = v.source->file->collation();
  const ColumnIndex& index = table->Index(static_cast<size_t>(plan.column));
  Narrowed narrowed;
  Probes keep, in_keys;
  bool in_list = false, in_all = false;
  int arg = 0;
  for (Op op : plan.ops) {
    if (op == Op::kIsNull) {
      narrowed.nulls = true;
      continue;
    }
    if (arg >= argc) break;
    in_list |= op == Op::kIn;
    Apply(v, index, plan.column, op, argv[arg++], collation, &narrowed, &keep, &in_keys, &in_all);
  }
  out->clear();
  if (narrowed.none) return;
  if (narrowed.nulls) {
    // IS NULL: no comparison beside it holds for a NULL.
    if (!narrowed.any_bound) *out = index.nulls();
    return;
  }
  auto [first, last] = index.Range(narrowed.lower, narrowed.upper);
  const std::vector<uint32_t>& sorted = index.sorted();
  if (in_list && !in_all) {
    for (const auto& key : in_keys) {
      auto [a, b] =
          index.Range(ColumnIndex::Bound{key->key, true}, ColumnIndex::Bound{key->key, true});
      a = std::max(a, first);
      b = std::min(b, last);
      for (size_t p = a; p < b; ++p) out->push_back(sorted[p]);
    }
    std::sort(out->begin(), out->end());
    out->erase(std::unique(out->begin(), out->end()), out->end());
    return;
  }
  out->assign(sorted.begin() + static_cast<std::ptrdiff_t>(first),
              sorted.begin() + static_cast<std::ptrdiff_t>(last));
  // One key's rows are in row order already; a range's are sorted back.
  const bool one_key = narrowed.lower && narrowed.upper &&
                       index.CompareKeys(narrowed.lower->key, narrowed.upper->key) == 0;
  if (!one_key) std::sort(out->begin(), out->end());
}

int Filter(sqlite3_vtab_cursor* base, int, const char* idx_str, int argc, sqlite3_value** argv) {
  Cursor& cursor = *static_cast<Cursor*>(base);
  Vtab& v = *VtabOf(base);
  Status s = v.source->file->Rows(v.index, &cursor.table);
  if (!s.ok()) return Fail(&v, s);
  TableData* table = cursor.table;
  const Plan plan = Decode(idx_str);

  // The short columns the statement reads.
  std::vector<size_t> used;
  for (size_t c = 0; c < v.types.size(); ++c) {
    const bool is_used = (plan.used >> std::min<size_t>(c, 63)) & 1;
    if (is_used && !IsLong(v.types[c])) used.push_back(c);
  }
  std::vector<size_t> whole;  // columns the plan needs for every row
  if (plan.column >= 0) whole.push_back(static_cast<size_t>(plan.column));
  for (auto [c, desc] : plan.order) whole.push_back(static_cast<size_t>(c));
  // A scan of more than a few pages reads every row: decode what it uses in
  // the same pass.
  if (plan.column < 0 && table->page_count() > 2)
    whole.insert(whole.end(), used.begin(), used.end());
  s = table->EnsureColumns(whole);
  if (!s.ok()) return Fail(&v, s);

  cursor.position = 0;
  cursor.rows.clear();
  cursor.all_rows = false;
  if (plan.column >= 0) {
    LookUp(v, plan, table, argc, argv, &cursor.rows);
    cursor.count = cursor.rows.size();
  } else if (plan.order.empty()) {
    cursor.all_rows = true;
    cursor.count = table->row_count();
  } else {
    cursor.rows.resize(table->row_count());
    std::iota(cursor.rows.begin(), cursor.rows.end(), 0);
    cursor.count = cursor.rows.size();
  }
  v.source->rows_offered += cursor.count;
  if (!plan.order.empty() && !cursor.all_rows) SortRows(plan, table, &cursor.rows);

  used.erase(
      std::remove_if(used.begin(), used.end(), [&](size_t c) { return table->HasColumn(c); }),
      used.end());
  if (cursor.count > kRowByRowLimit && !used.empty()) {
    s = table->EnsureColumns(used);
    if (!s.ok()) return Fail(&v, s);
    used.clear();
  }
  cursor.row_columns = std::move(used);
  cursor.slot.assign(v.types.size(), -1);
  for (size_t i = 0; i < cursor.row_columns.size(); ++i) {
    cursor.slot[cursor.row_columns[i]] = static_cast<int>(i);
  }
  cursor.cached_row = SIZE_MAX;
  cursor.long_columns.clear();
  cursor.long_slot.assign(v.types.size(), -1);
  for (size_t c = 0; c < v.types.size(); ++c) {
    if (IsLong(v.types[c]) && ((plan.used >> std::min<size_t>(c, 63)) & 1)) {
      cursor.long_slot[c] = static_cast<int>(cursor.long_columns.size());
      cursor.long_columns.push_back(c);
    }
  }
  cursor.cached_long_row = SIZE_MAX;
  return SQLITE_OK;
}

int Next(sqlite3_vtab_cursor* base) {
  ++static_cast<Cursor*>(base)->position;
  return SQLITE_OK;
}

int Eof(sqlite3_vtab_cursor* base) {
  const Cursor& cursor = *static_cast<Cursor*>(base);
  return cursor.position >= cursor.count;
}

// Whether an exact decimal reads back from its nearest double by rounding
// to its scale, as the engine does for a Currency or Decimal result.
bool RecoversByRounding(const Cell& cell, double value) {
  if (cell.high != 0 || cell.scale > 18) return false;
  double power = 1;
  for (int i = 0; i < cell.scale; ++i) power *= 10;
  const double scaled = std::fabs(value) * power;
  return scaled < kExactBelow &&
         static_cast<uint64_t>(std::llround(scaled)) == static_cast<uint64_t>(cell.integer);
}

// Gives SQLite the cell's value. A cell (or text) that lives as long as the
// table's state (`stable`) is handed over without a copy; `text` is the
// value's text for Date/Time and GUID cells, when the table keeps it.
void Emit(sqlite3_context* context, const Cell& cell, bool stable, const std::u16string* text,
          TableSource* source) {
  switch (cell.kind) {
    case ValueKind::kNull:
      if (cell.is_null) {
        sqlite3_result_null(context);
        return;
      }
      break;
    case ValueKind::kBoolean:
      sqlite3_result_int(context, cell.integer != 0 ? -1 : 0);
      return;
    case ValueKind::kInteger:
      sqlite3_result_int64(context, cell.integer);
      return;
    case ValueKind::kSingle:
    case ValueKind::kDouble:
      sqlite3_result_double(context, CellNumber(cell).value_or(0));
      return;
    case ValueKind::kDecimal: {
      const double value = CellNumber(cell).value_or(0);
      // A Decimal column's values may each have a scale of their own (a
      // calculated column's do): those are all remembered.
      if (cell.scale != 4 || !RecoversByRounding(cell, value)) {
        auto [it, added] = source->exact.emplace(value, cell);
        const bool same =
            it->second.kind == ValueKind::kDecimal && it->second.negative == cell.negative &&
            it->second.magnitude() == cell.magnitude() && it->second.scale == cell.scale;
        if (!added && !same) it->second.kind = ValueKind::kNull;  // two values round alike
      }
      sqlite3_result_double(context, value);
      return;
    }
    case ValueKind::kBytes:
      sqlite3_result_blob64(context, cell.bytes.data(), cell.bytes.size(),
                            stable ? SQLITE_STATIC : SQLITE_TRANSIENT);
      return;
    case ValueKind::kDateTime:
    case ValueKind::kGuid:
      if (text == nullptr) {
        const std::u16string made = CellText(cell);
        sqlite3_result_text16(context, made.data(), static_cast<int>(made.size() * 2),
                              SQLITE_TRANSIENT);
        return;
      }
      sqlite3_result_text16(context, text->data(), -1, SQLITE_STATIC);
      return;
    case ValueKind::kText:
      break;
  }
  // A length of -1 tells SQLite the text ends with a NUL (the string's own),
  // so it need not copy it to add one; text holding a NUL gives its length.
  const bool terminated = stable && cell.text.find(u'\0') == std::u16string::npos;
  sqlite3_result_text16(context, cell.text.data(),
                        terminated ? -1 : static_cast<int>(cell.text.size() * 2),
                        stable ? SQLITE_STATIC : SQLITE_TRANSIENT);
}

int Column(sqlite3_vtab_cursor* base, sqlite3_context* context, int column) {
  Cursor& cursor = *static_cast<Cursor*>(base);
  Vtab& v = *VtabOf(base);
  const size_t c = static_cast<size_t>(column);
  if (c >= v.types.size()) return SQLITE_ERROR;
  const uint32_t row = cursor.row();
  TableData* table = cursor.table;
  const Cell* cell = nullptr;
  const bool stable = table->HasColumn(c);
  if (stable) {
    cell = &table->Value(row, c);
  } else if (cursor.slot[c] >= 0) {
    if (cursor.cached_row != row) {
      Status s = table->DecodeRow(row, cursor.row_columns, &cursor.row_cells);
      if (!s.ok()) {
        sqlite3_result_error(context, s.message().c_str(), -1);
        return Fail(&v, s);
      }
      cursor.cached_row = row;
    }
    cell = &cursor.row_cells[static_cast<size_t>(cursor.slot[c])];
  } else {
    if (cursor.long_slot[c] < 0) {  // a column colUsed did not name
      cursor.long_slot[c] = static_cast<int>(cursor.long_columns.size());
      cursor.long_columns.push_back(c);
      cursor.cached_long_row = SIZE_MAX;
    }
    if (cursor.cached_long_row != row) {
      Status s = table->DecodeRow(row, cursor.long_columns, &cursor.long_cells);
      if (!s.ok()) {
        sqlite3_result_error(context, s.message().c_str(), -1);
        return Fail(&v, s);
      }
      cursor.cached_long_row = row;
    }
    cell = &cursor.long_cells[static_cast<size_t>(cursor.long_slot[c])];
  }
  const std::u16string* text = nullptr;
  if (stable && (cell->kind == ValueKind::kDateTime || cell->kind == ValueKind::kGuid)) {
    text = &table->Texts(c)[row];
  }
  Emit(context, *cell, stable, text, v.source);
  return SQLITE_OK;
}

int Rowid(sqlite3_vtab_cursor* base, sqlite3_int64* out) {
  *out = static_cast<Cursor*>(base)->row();
  return SQLITE_OK;
}

// Declared so that a writing statement reaches the authorizer, which names
// it; never called, as the authorizer refuses every write.
int Update(sqlite3_vtab* vtab, int, sqlite3_value**, sqlite3_int64*) {
  sqlite3_free(vtab->zErrMsg);
  vtab->zErrMsg = sqlite3_mprintf("the database is read-only");
  return SQLITE_READONLY;
}

// A method as SQLite calls it: an exception never unwinds through SQLite,
// it becomes SQLITE_NOMEM (out of memory) or SQLITE_ERROR.
template <auto Method>
struct Guarded;
template <typename... Args, int (*Method)(Args...)>
struct Guarded<Method> {
  static int Call(Args... args) noexcept {
    try {
      return Method(args...);
    } catch (const std::bad_alloc&) {
      return SQLITE_NOMEM;
    } catch (...) {
      return SQLITE_ERROR;
    }
  }
};

const sqlite3_module kModule = {
    /* iVersion */ 1,
    /* xCreate */ Guarded<Connect>::Call,
    /* xConnect */ Guarded<Connect>::Call,
    /* xBestIndex */ Guarded<BestIndex>::Call,
    /* xDisconnect */ Disconnect,
    /* xDestroy */ Disconnect,
    /* xOpen */ Guarded<Open>::Call,
    /* xClose */ Close,
    /* xFilter */ Guarded<Filter>::Call,
    /* xNext */ Next,
    /* xEof */ Eof,
    /* xColumn */ Guarded<Column>::Call,
    /* xRowid */ Rowid,
    /* xUpdate */ Update,
    /* xBegin */ nullptr,
    /* xSync */ nullptr,
    /* xCommit */ nullptr,
    /* xRollback */ nullptr,
    /* xFindFunction */ nullptr,
    /* xRename */ nullptr,
    /* xSavepoint */ nullptr,
    /* xRelease */ nullptr,
    /* xRollbackTo */ nullptr,
    /* xShadowName */ nullptr,
};

}  // namespace

Status RegisterAccessTables(sqlite3* db, TableSource* source) {
  if (sqlite3_create_module_v2(db, kModuleName, &kModule, source, nullptr) != SQLITE_OK) {
    return Status::InvalidArgument(std::string("cannot register the Access tables: ") +
                                   sqlite3_errmsg(db));
  }
  return Status::OK();
}

std::string QuoteIdentifier(std::u16string_view name) { return QuotedSqlName(Utf16ToUtf8(name)); }

std::string CreateTableStatement(const TableSource& source, size_t index) {
  return "CREATE VIRTUAL TABLE main." + QuoteIdentifier(source.schemas[index].table.name) +
         " USING " + kModuleName + "(" + std::to_string(index) + ")";
}

}  // namespace herbal::driver::sql
