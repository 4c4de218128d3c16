#include "driver/sql/dialect/typer.h"

#include <string_view>

#include "common/ascii.h"

namespace herbal::driver::sql {
namespace {

using syntax::Expr;
using syntax::ExprKind;
using syntax::Select;
using syntax::SelectCore;
using syntax::TableRef;
using syntax::ValueType;

// What Access's functions return, by name (the name SQLite is given).
struct FunctionType {
  std::string_view name;
  ValueType type;
};
constexpr FunctionType kFunctionTypes[] = {
    // Text.
    {"access_concat", ValueType::kText},
    {"chr", ValueType::kText},
    {"chrw", ValueType::kText},
    {"format", ValueType::kText},
    {"lcase", ValueType::kText},
    {"left", ValueType::kText},
    {"ltrim", ValueType::kText},
    {"mid", ValueType::kText},
    {"right", ValueType::kText},
    {"rtrim", ValueType::kText},
    {"space", ValueType::kText},
    {"string", ValueType::kText},
    {"trim", ValueType::kText},
    {"ucase", ValueType::kText},
    {"cstr", ValueType::kText},
    {"replace", ValueType::kText},
    {"odbc_dayname", ValueType::kText},
    {"odbc_monthname", ValueType::kText},
    {"odbc_insert", ValueType::kText},
    {"odbc_repeat", ValueType::kText},
    // Dates.
    {"date", ValueType::kDate},
    {"now", ValueType::kDate},
    {"time", ValueType::kDate},
    {"dateadd", ValueType::kDate},
    {"dateserial", ValueType::kDate},
    {"timeserial", ValueType::kDate},
    {"datevalue", ValueType::kDate},
    {"timevalue", ValueType::kDate},
    {"cdate", ValueType::kDate},
    // Currency.
    {"ccur", ValueType::kCurrency},
    // Truth values.
    {"cbool", ValueType::kBoolean},
    {"isnull", ValueType::kBoolean},
    {"isnumeric", ValueType::kBoolean},
    {"isdate", ValueType::kBoolean},
    // Numbers.
    {"asc", ValueType::kNumber},
    {"ascw", ValueType::kNumber},
    {"len", ValueType::kNumber},
    {"instr", ValueType::kNumber},
    {"strcomp", ValueType::kNumber},
    {"year", ValueType::kNumber},
    {"month", ValueType::kNumber},
    {"day", ValueType::kNumber},
    {"hour", ValueType::kNumber},
    {"minute", ValueType::kNumber},
    {"second", ValueType::kNumber},
    {"weekday", ValueType::kNumber},
    {"datediff", ValueType::kNumber},
    {"datepart", ValueType::kNumber},
    {"cint", ValueType::kNumber},
    {"clng", ValueType::kNumber},
    {"cbyte", ValueType::kNumber},
    {"csng", ValueType::kNumber},
    {"cdbl", ValueType::kNumber},
    {"val", ValueType::kNumber},
    {"int", ValueType::kNumber},
    {"fix", ValueType::kNumber},
    {"sgn", ValueType::kNumber},
    {"count", ValueType::kNumber},
    {"odbc_length", ValueType::kNumber},
    {"odbc_locate", ValueType::kNumber},
    {"odbc_octet_length", ValueType::kNumber},
    {"odbc_quarter", ValueType::kNumber},
    {"odbc_week", ValueType::kNumber},
    {"odbc_dayofyear", ValueType::kNumber},
    {"stdev", ValueType::kNumber},
    {"stdevp", ValueType::kNumber},
    {"var", ValueType::kNumber},
    {"varp", ValueType::kNumber},
    {"access_mod", ValueType::kNumber},
    {"access_intdiv", ValueType::kNumber},
    {"access_power", ValueType::kNumber},
    {"sqr", ValueType::kNumber},
    {"sqrt", ValueType::kNumber},
    {"exp", ValueType::kNumber},
    {"log", ValueType::kNumber},
    {"sin", ValueType::kNumber},
    {"cos", ValueType::kNumber},
    {"tan", ValueType::kNumber},
    {"atn", ValueType::kNumber},
    {"pi", ValueType::kNumber},
};

// Functions whose result has their (first) argument's type.
constexpr std::string_view kSameAsArgument[] = {
    "min",   "max", "first",    "last",   "sum",        "avg",          "abs",
    "round", "nz",  "coalesce", "ifnull", "odbc_round", "odbc_truncate"};

bool IsNumeric(ValueType t) {
  return t == ValueType::kNumber || t == ValueType::kCurrency || t == ValueType::kBoolean;
}

// The type of a + b (and a - b), as Access adds.
ValueType Sum(ValueType a, ValueType b, bool plus) {
  if (a == ValueType::kNull || b == ValueType::kNull) return ValueType::kNull;
  if (plus && a == ValueType::kText && b == ValueType::kText) return ValueType::kText;
  if (a == ValueType::kDate && IsNumeric(b)) return ValueType::kDate;
  if (plus && b == ValueType::kDate && IsNumeric(a)) return ValueType::kDate;
  if (!plus && a == ValueType::kDate && b == ValueType::kDate) return ValueType::kNumber;
  if (IsNumeric(a) && IsNumeric(b)) {
    return a == ValueType::kCurrency || b == ValueType::kCurrency ? ValueType::kCurrency
                                                                  : ValueType::kNumber;
  }
  return ValueType::kUnknown;
}

// One type for values that may each be returned (CASE, IIf): theirs when
// they agree (Null agreeing with anything), else unknown.
ValueType Common(ValueType a, ValueType b) {
  if (a == ValueType::kNull) return b;
  if (b == ValueType::kNull || a == b) return a;
  if (IsNumeric(a) && IsNumeric(b)) return ValueType::kNumber;
  return ValueType::kUnknown;
}

class Typer {
 public:
  void TypeSelect(Select* s) {
    for (syntax::CommonTable& cte : s->with) TypeSelect(cte.select.get());
    for (SelectCore& c : s->cores) TypeCore(&c);
    for (syntax::OrderTerm& t : s->order) Type(t.expr.get());
    if (s->limit) Type(s->limit.get());
    if (s->offset_expr) Type(s->offset_expr.get());
  }

  void Type(Expr* e) {
    for (auto& a : e->args) Type(a.get());
    if (e->select) TypeSelect(e->select.get());
    if (e->filter) Type(e->filter.get());
    if (e->window) TypeWindow(e->window.get());
    e->type = TypeOf(*e);
  }

 private:
  void TypeWindow(syntax::Window* w) {
    for (auto& p : w->partition) Type(p.get());
    for (auto& t : w->order) Type(t.expr.get());
    if (w->start) Type(w->start.get());
    if (w->end) Type(w->end.get());
  }

  void TypeCore(SelectCore* c) {
    for (auto& row : c->rows) {
      for (auto& v : row) Type(v.get());
    }
    for (syntax::SelectItem& item : c->items) Type(item.expr.get());
    for (auto& r : c->from) TypeRef(r.get());
    if (c->where) Type(c->where.get());
    for (auto& g : c->group) Type(g.get());
    if (c->having) Type(c->having.get());
    for (auto& w : c->windows) TypeWindow(&w.window);
    for (syntax::OrderTerm& t : c->order) Type(t.expr.get());
  }

  void TypeRef(TableRef* r) {
    for (auto& a : r->args) Type(a.get());
    if (r->select) TypeSelect(r->select.get());
    for (auto& m : r->members) TypeRef(m.get());
    if (r->on) Type(r->on.get());
  }

  static ValueType TypeOf(const Expr& e) {
    switch (e.kind) {
      case ExprKind::kNumber:
        return ValueType::kNumber;
      case ExprKind::kText:
        return ValueType::kText;
      case ExprKind::kNull:
        return ValueType::kNull;
      case ExprKind::kBoolean:
        return ValueType::kBoolean;
      case ExprKind::kDate:
        return ValueType::kDate;
      case ExprKind::kColumn:
      case ExprKind::kParameter:
        return e.type;  // the resolver's
      case ExprKind::kUnary:
        if (e.op == "NOT") {
          return e.args[0]->type == ValueType::kBoolean ? ValueType::kBoolean : ValueType::kNumber;
        }
        return e.op == "~" ? ValueType::kNumber : e.args[0]->type;
      case ExprKind::kBinary:
        return BinaryType(e);
      case ExprKind::kCall:
        return CallType(e);
      case ExprKind::kCase: {
        ValueType t = ValueType::kNull;
        const size_t first = e.has_operand ? 1 : 0;
        for (size_t i = first + 1; i < e.args.size(); i += 2) t = Common(t, e.args[i]->type);
        if (e.has_else) t = Common(t, e.args.back()->type);
        return t;
      }
      case ExprKind::kCast:
        return ValueType::kUnknown;
      case ExprKind::kCollate:
        return e.args[0]->type;
      case ExprKind::kSubquery:
        if (!e.select->cores.empty() && !e.select->cores[0].items.empty()) {
          return e.select->cores[0].items[0].expr->type;
        }
        return ValueType::kUnknown;
      default:
        return syntax::IsTestKind(e.kind) ? ValueType::kBoolean : ValueType::kUnknown;
    }
  }

  static ValueType BinaryType(const Expr& e) {
    const std::string& op = e.parts[0];
    if (op == "=" || op == "<>" || op == "<" || op == "<=" || op == ">" || op == ">=") {
      return ValueType::kBoolean;
    }
    if (op == "AND" || op == "OR" || op == "XOR" || op == "EQV" || op == "IMP") {
      for (const auto& a : e.args) {
        if (a->type != ValueType::kBoolean) return ValueType::kNumber;
      }
      return ValueType::kBoolean;
    }
    if (op == "&" || op == "|" || op == "<<" || op == ">>") {
      for (const std::string& o : e.parts) {
        if (o != "&") return ValueType::kNumber;
      }
      return ValueType::kText;
    }
    if (op == "+" || op == "-") {
      ValueType t = e.args[0]->type;
      for (size_t i = 1; i < e.args.size(); ++i) t = Sum(t, e.args[i]->type, e.parts[i - 1] == "+");
      return t;
    }
    if (op == "*") {
      bool currency = false;
      for (const auto& a : e.args) {
        if (!IsNumeric(a->type)) return ValueType::kUnknown;
        currency = currency || a->type == ValueType::kCurrency;
      }
      for (const std::string& o : e.parts) {
        if (o != "*") currency = false;
      }
      return currency ? ValueType::kCurrency : ValueType::kNumber;
    }
    if (op == "||") return ValueType::kText;
    return ValueType::kNumber;  // / % MOD \ ^
  }

  static ValueType CallType(const Expr& e) {
    if (e.text.empty()) return ValueType::kUnknown;  // a row value
    for (const FunctionType& f : kFunctionTypes) {
      if (EqualsIgnoringAsciiCase(e.text, f.name)) return f.type;
    }
    for (std::string_view f : kSameAsArgument) {
      if (EqualsIgnoringAsciiCase(e.text, f) && !e.args.empty()) {
        ValueType t = e.args[0]->type;
        if (f == "sum" && t == ValueType::kBoolean) return ValueType::kNumber;
        if (f == "avg" && t != ValueType::kCurrency && t != ValueType::kUnknown) {
          return ValueType::kNumber;
        }
        if (f == "nz" || f == "coalesce" || f == "ifnull") {
          for (size_t i = 1; i < e.args.size(); ++i) t = Common(t, e.args[i]->type);
        }
        return t;
      }
    }
    if (EqualsIgnoringAsciiCase(e.text, "iif") && e.args.size() == 3) {
      return Common(e.args[1]->type, e.args[2]->type);
    }
    if (EqualsIgnoringAsciiCase(e.text, "switch") && !e.args.empty()) {
      ValueType t = ValueType::kNull;
      for (size_t i = 1; i < e.args.size(); i += 2) t = Common(t, e.args[i]->type);
      return t;
    }
    return ValueType::kUnknown;
  }
};

}  // namespace

void TypeStatement(syntax::Statement* statement) {
  Typer typer;
  if (statement->crosstab) {
    typer.Type(statement->crosstab->value.get());
    typer.Type(statement->crosstab->pivot.get());
    for (auto& v : statement->crosstab->pivot_values) typer.Type(v.get());
  }
  if (statement->select) typer.TypeSelect(statement->select.get());
}

}  // namespace herbal::driver::sql
