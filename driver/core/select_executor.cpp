#include "driver/core/select_executor.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>

#include "common/unicode.h"
#include "driver/core/snapshot.h"
#include "jet/names.h"

namespace herbal::driver {

using jet::TableDef;
namespace {

// Result rows at or below this count get their unfiltered columns decoded
// row by row from the pages; above it, whole columns are decoded once.
constexpr size_t kRowByRowLimit = 256;

class MaterializedResult : public ResultSet {
 public:
  MaterializedResult(std::vector<ColumnInfo> columns, std::vector<Cell> cells)
      : columns_(std::move(columns)), cells_(std::move(cells)) {}
  const std::vector<ColumnInfo>& columns() const override { return columns_; }
  size_t row_count() const override {
    return columns_.empty() ? 0 : cells_.size() / columns_.size();
  }
  const Cell& cell(size_t row, size_t column) const override {
    return cells_[row * columns_.size() + column];
  }

 private:
  std::vector<ColumnInfo> columns_;
  std::vector<Cell> cells_;
};

bool IsNumericType(uint8_t jet_type) {
  switch (jet_type) {
    case jet::kTypeBool:
    case jet::kTypeByte:
    case jet::kTypeInteger:
    case jet::kTypeLong:
    case jet::kTypeMoney:
    case jet::kTypeSingle:
    case jet::kTypeDouble:
    case jet::kTypeNumeric:
      return true;
    default:
      return false;
  }
}

bool IsTextType(uint8_t jet_type) {
  return jet_type == jet::kTypeText || jet_type == jet::kTypeMemo;
}

// A number in C notation, the whole text: no blanks, no trimming.
std::optional<double> ParseNumber(std::u16string_view text) {
  if (text.empty() || text.size() > 64) return std::nullopt;
  char buf[64];
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] > 127) return std::nullopt;
    buf[i] = static_cast<char>(text[i]);
  }
  const char* begin = buf;
  const char* end = buf + text.size();
  if (*begin == '+') ++begin;
  double v;
  auto r = std::from_chars(begin, end, v);
  if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return v;
}

struct Operand {
  bool is_null = true;
  std::u16string_view text;
  bool numeric = false;
};

class Evaluator {
 public:
  Evaluator(const Collation& collation, TableData* table, const std::vector<Parameter>& params)
      : collation_(collation), table_(table), params_(params) {}

  // 1 true, 0 false, -1 unknown.
  int Eval(const Expr& e, size_t row) const {
    switch (e.kind) {
      case Expr::Kind::kAnd: {
        int result = 1;
        for (const Expr& c : e.children) {
          int v = Eval(c, row);
          if (v == 0) return 0;
          if (v < 0) result = -1;
        }
        return result;
      }
      case Expr::Kind::kOr: {
        int result = 0;
        for (const Expr& c : e.children) {
          int v = Eval(c, row);
          if (v == 1) return 1;
          if (v < 0) result = -1;
        }
        return result;
      }
      case Expr::Kind::kNot: {
        int v = Eval(e.children[0], row);
        return v < 0 ? -1 : 1 - v;
      }
      case Expr::Kind::kIsNull: {
        bool is_null = Get(e.children[0], row).is_null;
        return is_null != e.negated ? 1 : 0;
      }
      case Expr::Kind::kCompare: {
        Operand a = Get(e.children[0], row);
        Operand b = Get(e.children[1], row);
        if (a.is_null || b.is_null) return -1;
        int c = Compare(a, b);
        switch (e.op) {
          case CompareOp::kEq:
            return c == 0;
          case CompareOp::kNe:
            return c != 0;
          case CompareOp::kLt:
            return c < 0;
          case CompareOp::kLe:
            return c <= 0;
          case CompareOp::kGt:
            return c > 0;
          case CompareOp::kGe:
            return c >= 0;
        }
        return -1;
      }
      default:
        // A bare operand is no condition; the parser never builds one.
        return -1;
    }
  }

  Operand Get(const Expr& e, size_t row) const {
    Operand o;
    switch (e.kind) {
      case Expr::Kind::kColumn: {
        const Cell& cell = table_->Value(row, e.column);
        o.is_null = cell.is_null;
        o.text = cell.text;
        o.numeric = IsNumericType(table_->def().columns[e.column].jet_type);
        break;
      }
      case Expr::Kind::kString:
        o.is_null = false;
        o.text = e.text;
        break;
      case Expr::Kind::kNumber:
        o.is_null = false;
        o.text = e.text;
        o.numeric = true;
        break;
      case Expr::Kind::kParameter:
        if (params_[e.parameter].has_value()) {
          o.is_null = false;
          o.text = *params_[e.parameter];
        }
        break;
      default:
        break;
    }
    return o;
  }

  int Compare(const Operand& a, const Operand& b) const {
    if (a.numeric || b.numeric) {
      std::optional<double> x = ParseNumber(a.text);
      std::optional<double> y = ParseNumber(b.text);
      if (x && y) return *x < *y ? -1 : (*x > *y ? 1 : 0);
    }
    return collation_.Compare(a.text, b.text);
  }

 private:
  const Collation& collation_;
  TableData* table_;
  const std::vector<Parameter>& params_;
};

void CollectColumns(const Expr& e, std::vector<size_t>* out) {
  if (e.kind == Expr::Kind::kColumn) out->push_back(e.column);
  for (const Expr& c : e.children) CollectColumns(c, out);
}

Status BindExpr(const TableDef& table, Expr* e) {
  if (e->kind == Expr::Kind::kColumn) {
    for (size_t i = 0; i < table.columns.size(); ++i) {
      if (jet::SameName(table.columns[i].name, e->text)) {
        e->column = i;
        return Status::OK();
      }
    }
    return Status::UnknownColumn("no such column: " + Utf16ToUtf8(e->text));
  }
  for (Expr& c : e->children) HERBAL_RETURN_IF_ERROR(BindExpr(table, &c));
  return Status::OK();
}

Status FindColumn(const TableDef& table, std::u16string_view name, size_t* index) {
  for (size_t i = 0; i < table.columns.size(); ++i) {
    if (jet::SameName(table.columns[i].name, name)) {
      *index = i;
      return Status::OK();
    }
  }
  return Status::UnknownColumn("no such column: " + Utf16ToUtf8(name));
}

// The rows an equality on a text column allows, from the index; nullopt
// when the condition has no such equality at its top level.
std::optional<std::vector<uint32_t>> IndexedCandidates(const Expr& where,
                                                       const std::vector<Parameter>& params,
                                                       const Collation& collation,
                                                       TableData* table) {
  std::vector<const Expr*> conjuncts;
  if (where.kind == Expr::Kind::kAnd) {
    for (const Expr& c : where.children) conjuncts.push_back(&c);
  } else {
    conjuncts.push_back(&where);
  }
  const std::vector<uint32_t>* best = nullptr;
  for (const Expr* c : conjuncts) {
    if (c->kind != Expr::Kind::kCompare || c->op != CompareOp::kEq) continue;
    const Expr* column = &c->children[0];
    const Expr* value = &c->children[1];
    if (column->kind != Expr::Kind::kColumn) std::swap(column, value);
    if (column->kind != Expr::Kind::kColumn ||
        !IsTextType(table->def().columns[column->column].jet_type)) {
      continue;
    }
    std::u16string_view text;
    if (value->kind == Expr::Kind::kString) {
      text = value->text;
    } else if (value->kind == Expr::Kind::kParameter) {
      if (!params[value->parameter].has_value()) return std::vector<uint32_t>();  // = NULL
      text = *params[value->parameter];
    } else {
      continue;
    }
    const std::vector<uint32_t>& rows = table->RowsEqualTo(column->column, collation.SortKey(text));
    if (best == nullptr || rows.size() < best->size()) best = &rows;
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

}  // namespace

Status BindSelect(const TableDef& table, SelectStatement* statement,
                  std::vector<ColumnInfo>* columns, std::vector<size_t>* projection) {
  projection->clear();
  columns->clear();
  if (statement->star) {
    for (size_t i = 0; i < table.columns.size(); ++i) projection->push_back(i);
  } else {
    for (const std::u16string& name : statement->columns) {
      size_t index;
      HERBAL_RETURN_IF_ERROR(FindColumn(table, name, &index));
      projection->push_back(index);
    }
  }
  for (size_t i : *projection) columns->push_back(DescribeColumn(table.columns[i]));
  if (statement->where) HERBAL_RETURN_IF_ERROR(BindExpr(table, statement->where.get()));
  for (OrderItem& item : statement->order_by) {
    HERBAL_RETURN_IF_ERROR(FindColumn(table, item.column, &item.column_index));
  }
  return Status::OK();
}

Status ExecuteSelect(const SelectStatement& statement, const std::vector<size_t>& projection,
                     const std::vector<ColumnInfo>& columns, const std::vector<Parameter>& params,
                     const Collation& collation, TableData* table,
                     std::unique_ptr<ResultSet>* out) {
  if (params.size() != statement.parameter_count) {
    return Status::InvalidArgument("the statement has " +
                                   std::to_string(statement.parameter_count) + " parameters, " +
                                   std::to_string(params.size()) + " given");
  }
  std::vector<size_t> needed;
  if (statement.where) CollectColumns(*statement.where, &needed);
  for (const OrderItem& item : statement.order_by) needed.push_back(item.column_index);
  HERBAL_RETURN_IF_ERROR(table->EnsureColumns(needed));

  std::vector<uint32_t> rows;
  Evaluator eval(collation, table, params);
  if (statement.where) {
    std::optional<std::vector<uint32_t>> candidates =
        IndexedCandidates(*statement.where, params, collation, table);
    auto consider = [&](uint32_t r) {
      if (eval.Eval(*statement.where, r) == 1) rows.push_back(r);
    };
    if (candidates) {
      for (uint32_t r : *candidates) consider(r);
    } else {
      for (size_t r = 0; r < table->row_count(); ++r) consider(static_cast<uint32_t>(r));
    }
  } else {
    rows.resize(table->row_count());
    for (size_t r = 0; r < rows.size(); ++r) rows[r] = static_cast<uint32_t>(r);
  }

  if (!statement.order_by.empty()) {
    struct Key {
      const std::vector<std::string>* text = nullptr;  // collation keys
      std::vector<std::optional<double>> numbers;      // numeric columns
      size_t column;
      bool descending;
    };
    std::vector<Key> keys;
    for (const OrderItem& item : statement.order_by) {
      Key k;
      k.column = item.column_index;
      k.descending = item.descending;
      if (IsNumericType(table->def().columns[k.column].jet_type)) {
        k.numbers.resize(table->row_count());
        for (uint32_t r : rows) {
          const Cell& cell = table->Value(r, k.column);
          if (!cell.is_null) k.numbers[r] = ParseNumber(cell.text);
        }
      } else {
        k.text = &table->SortKeys(k.column);
      }
      keys.push_back(std::move(k));
    }
    std::stable_sort(rows.begin(), rows.end(), [&](uint32_t a, uint32_t b) {
      for (const Key& k : keys) {
        const bool null_a = table->Value(a, k.column).is_null;
        const bool null_b = table->Value(b, k.column).is_null;
        int c;
        if (null_a || null_b) {
          c = null_a == null_b ? 0 : (null_a ? -1 : 1);
        } else if (k.text != nullptr) {
          c = (*k.text)[a].compare((*k.text)[b]);
        } else {
          double x = k.numbers[a].value_or(0), y = k.numbers[b].value_or(0);
          c = x < y ? -1 : (x > y ? 1 : 0);
        }
        if (c != 0) return k.descending ? c > 0 : c < 0;
      }
      return false;
    });
  }

  bool all_cached = std::all_of(projection.begin(), projection.end(),
                                [&](size_t c) { return table->HasColumn(c); });
  if (!all_cached && rows.size() > kRowByRowLimit) {
    HERBAL_RETURN_IF_ERROR(table->EnsureColumns(projection));
    all_cached = true;
  }
  std::vector<Cell> cells;
  cells.reserve(rows.size() * projection.size());
  std::vector<Cell> decoded;
  for (uint32_t r : rows) {
    if (all_cached) {
      for (size_t c : projection) cells.push_back(table->Value(r, c));
    } else {
      HERBAL_RETURN_IF_ERROR(table->DecodeRow(r, projection, &decoded));
      for (Cell& cell : decoded) cells.push_back(std::move(cell));
    }
  }
  *out = std::make_unique<MaterializedResult>(columns, std::move(cells));
  return Status::OK();
}

}  // namespace herbal::driver
