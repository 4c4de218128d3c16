#include "driver/sql/dialect/sqlite_writer.h"

#include <sqlite3.h>

#include <optional>
#include <vector>

#include "common/ascii.h"
#include "common/call_control.h"
#include "driver/sql/dialect/access_tokenizer.h"
#include "driver/sql/functions/access_dates.h"
#include "jet/names.h"

namespace herbal::driver::sql {
namespace {

using syntax::Expr;
using syntax::ExprKind;
using syntax::OrderTerm;
using syntax::Select;
using syntax::SelectCore;
using syntax::SelectItem;
using syntax::TableRef;
using syntax::ValueType;
using syntax::Window;

// Where an expression stands: as a value, or where only its truth is tested.
enum class Context { kValue, kCondition };

bool IsPlainName(std::string_view name) {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !(digit && i > 0) && !(c == '$' && i > 0)) return false;
  }
  return !sqlite3_keyword_check(name.data(), static_cast<int>(name.size()));
}

std::string NameText(std::string_view name) {
  return IsPlainName(name) ? std::string(name) : QuotedSqlName(name);
}

std::string TextLiteral(std::string_view text) {
  std::string r = "'";
  for (char c : text) {
    if (c == '\'') r += '\'';
    r += c;
  }
  return r + "'";
}

class Writer {
 public:
  Writer(const syntax::Statement& statement, size_t budget,
         const std::vector<PivotValue>* pivot_values, std::string* pivot_query)
      : statement_(statement),
        budget_(budget),
        pivot_values_(pivot_values),
        pivot_query_(pivot_query) {}

  Status Run(std::string* out) {
    const syntax::Statement& s = statement_;
    if (s.raw) {
      for (size_t i = 0; i < s.raw_tokens.size(); ++i) {
        if (i) *out += ' ';
        *out += s.raw_tokens[i];
      }
      return Status::OK();
    }
    if (!s.explain.empty()) *out += s.explain + " ";
    if (s.crosstab) return WriteCrosstab(s, out);
    return WriteSelect(*s.select, out, true);
  }

  // TRANSFORM agg SELECT ... PIVOT p [IN (...)].
  Status WriteCrosstab(const syntax::Statement& s, std::string* out) {
    const Select& select = *s.select;
    if (select.cores.size() != 1 || select.cores[0].values || select.cores[0].top ||
        !select.with.empty()) {
      return Status::NotSupported(
          "not supported by this driver: TRANSFORM over a UNION, VALUES, WITH or TOP");
    }
    const SelectCore& c = select.cores[0];
    const Expr& value = *s.crosstab->value;
    if (value.kind != ExprKind::kCall || value.window || value.filter ||
        (value.args.empty() && !value.star)) {
      return Status::SyntaxError("TRANSFORM takes an aggregate such as Sum(x) or Count(*)" +
                                 std::string(" (the value of each pivot column)"));
    }
    std::string pivot;
    HERBAL_RETURN_IF_ERROR(Write(*s.crosstab->pivot, Context::kValue, &pivot));
    CoreText t;
    HERBAL_RETURN_IF_ERROR(Pieces(c, false, &t));
    std::vector<PivotValue> values;
    if (s.crosstab->has_pivot_values) {
      for (const auto& v : s.crosstab->pivot_values) {
        PivotValue p;
        HERBAL_RETURN_IF_ERROR(Write(*v, Context::kValue, &p.literal));
        p.name = v->kind == ExprKind::kText || v->kind == ExprKind::kNumber ? v->text
                 : v->kind == ExprKind::kNull                               ? "<>"
                                                                            : p.literal;
        values.push_back(std::move(p));
      }
    } else if (pivot_values_ != nullptr) {
      values = *pivot_values_;
    } else {
      // The values come from the data: the engine runs this first.
      std::string query = "SELECT DISTINCT " + pivot + t.from;
      if (c.where) {
        query += " WHERE ";
        HERBAL_RETURN_IF_ERROR(Write(*c.where, Context::kCondition, &query));
      }
      *pivot_query_ = query + " ORDER BY 1";
      return Status::OK();
    }
    *out += "SELECT" + t.quantifier + Items(t);
    for (const PivotValue& v : values) {
      if (ShouldStopCall()) return Status::Timeout(kCallStoppedMessage);
      const std::string when = v.literal == "NULL" ? pivot + " IS NULL" : pivot + " = " + v.literal;
      *out += t.items.empty() ? " " : ", ";
      *out += NameText(value.text) + "(";
      if (value.distinct) *out += "DISTINCT ";
      if (value.star) {
        *out += "CASE WHEN " + when + " THEN 1 END";
      } else {
        *out += "CASE WHEN " + when + " THEN ";
        HERBAL_RETURN_IF_ERROR(Write(*value.args[0], Context::kValue, out));
        *out += " END";
        for (size_t i = 1; i < value.args.size(); ++i) {
          *out += ", ";
          HERBAL_RETURN_IF_ERROR(Write(*value.args[i], Context::kValue, out));
        }
      }
      *out += ") AS " + QuotedSqlName(v.name);
      t.items.push_back(v.name);  // counted, for the comma
    }
    *out += t.from + t.rest;
    HERBAL_RETURN_IF_ERROR(WriteTail(select, out));
    return CheckBudget(*out);
  }

 private:
  // ---- expressions ----

  Status Write(const Expr& e, Context context, std::string* out) {
    // A truth value SQLite computes as 1 or 0 is -1 or 0 as a value, as in
    // Access; where only its truth counts it stays as SQLite writes it.
    if (context == Context::kValue && IsLogicalForm(e)) {
      *out += "-(";
      HERBAL_RETURN_IF_ERROR(Write(e, Context::kCondition, out));
      *out += ")";
      return Status::OK();
    }
    switch (e.kind) {
      case ExprKind::kNumber:
        *out += e.text;
        return Status::OK();
      case ExprKind::kText:
        *out += TextLiteral(e.text);
        return Status::OK();
      case ExprKind::kBlob:
        *out += "x'" + e.text + "'";
        return Status::OK();
      case ExprKind::kNull:
        *out += "NULL";
        return Status::OK();
      case ExprKind::kBoolean:
        *out += e.number ? "(-1)" : "0";
        return Status::OK();
      case ExprKind::kDate:
        *out += TextLiteral(e.text);
        return Status::OK();
      case ExprKind::kParameter:
        if (!e.text.empty()) {
          *out += e.text;
        } else if (statement_.number_parameters) {
          *out += "?" + std::to_string(e.number);
        } else {
          *out += "?";
        }
        return Status::OK();
      case ExprKind::kColumn:
        for (size_t i = 0; i < e.parts.size(); ++i) {
          if (i) *out += '.';
          *out += NameText(e.parts[i]);
        }
        return Status::OK();
      case ExprKind::kStar:
        for (const std::string& part : e.parts) *out += NameText(part) + ".";
        *out += "*";
        return Status::OK();
      case ExprKind::kUnary:
        return WriteUnary(e, context, out);
      case ExprKind::kBinary:
        return WriteBinary(e, context, out);
      case ExprKind::kCall:
        return WriteCall(e, out);
      case ExprKind::kCase:
        return WriteCase(e, out);
      case ExprKind::kCast:
        *out += "CAST(";
        HERBAL_RETURN_IF_ERROR(Write(*e.args[0], Context::kValue, out));
        *out += " AS " + e.text + ")";
        return Status::OK();
      case ExprKind::kCollate:
        HERBAL_RETURN_IF_ERROR(Operand(*e.args[0], out));
        *out += " COLLATE " + NameText(e.text);
        return Status::OK();
      case ExprKind::kExists:
        *out += "EXISTS (";
        HERBAL_RETURN_IF_ERROR(WriteSelect(*e.select, out));
        *out += ")";
        return Status::OK();
      case ExprKind::kSubquery:
        *out += "(";
        HERBAL_RETURN_IF_ERROR(WriteSelect(*e.select, out));
        *out += ")";
        return Status::OK();
      case ExprKind::kInList:
        HERBAL_RETURN_IF_ERROR(Operand(*e.args[0], out));
        *out += e.negated ? " NOT IN (" : " IN (";
        for (size_t i = 1; i < e.args.size(); ++i) {
          if (i > 1) *out += ", ";
          HERBAL_RETURN_IF_ERROR(Write(*e.args[i], Context::kValue, out));
        }
        *out += ")";
        return Status::OK();
      case ExprKind::kInSelect:
        HERBAL_RETURN_IF_ERROR(Operand(*e.args[0], out));
        *out += e.negated ? " NOT IN (" : " IN (";
        HERBAL_RETURN_IF_ERROR(WriteSelect(*e.select, out));
        *out += ")";
        return Status::OK();
      case ExprKind::kInTable:
        HERBAL_RETURN_IF_ERROR(Operand(*e.args[0], out));
        *out += e.negated ? " NOT IN " : " IN ";
        for (size_t i = 0; i < e.parts.size(); ++i) {
          if (i) *out += '.';
          *out += NameText(e.parts[i]);
        }
        return Status::OK();
      case ExprKind::kBetween:
        HERBAL_RETURN_IF_ERROR(Operand(*e.args[0], out));
        *out += e.negated ? " NOT BETWEEN " : " BETWEEN ";
        HERBAL_RETURN_IF_ERROR(Compared(*e.args[1], e.args[0]->type, out));
        *out += " AND ";
        return Compared(*e.args[2], e.args[0]->type, out);
      case ExprKind::kLike:
        HERBAL_RETURN_IF_ERROR(Operand(*e.args[0], out));
        *out += e.negated ? " NOT " : " ";
        *out += e.op == "ALIKE" ? "REGEXP" : e.op;
        *out += " ";
        HERBAL_RETURN_IF_ERROR(Operand(*e.args[1], out));
        if (e.args.size() > 2) {
          *out += " ESCAPE ";
          HERBAL_RETURN_IF_ERROR(Operand(*e.args[2], out));
        }
        return Status::OK();
      case ExprKind::kIs:
        HERBAL_RETURN_IF_ERROR(Operand(*e.args[0], out));
        if (e.op == "IS") {
          *out += e.negated ? " IS NOT " : " IS ";
        } else {
          *out += e.negated ? " IS NOT DISTINCT FROM " : " IS DISTINCT FROM ";
        }
        return Operand(*e.args[1], out);
      case ExprKind::kIsNull:
        HERBAL_RETURN_IF_ERROR(Operand(*e.args[0], out));
        *out += e.negated ? " IS NOT NULL" : " IS NULL";
        return Status::OK();
      case ExprKind::kQuantified:
        return WriteQuantified(e, out);
      case ExprKind::kRaise:
        break;
    }
    return Status::OK();
  }

  // How tightly an expression binds as written for SQLite: the tree's
  // strength for a run of infix operators, kPrimary for what is written as a
  // term (a call, a literal, a name, a run of operators written as calls).
  static constexpr int kPrimary = 100;
  static constexpr int kNotStrength = syntax::kNot;
  static constexpr int kCompareStrength = syntax::kCompare;
  static constexpr int kUnaryStrength = syntax::kUnary;
  static int Strength(const Expr& e) {
    switch (e.kind) {
      case ExprKind::kBinary:
        if (IsComparison(e) || IsLogicalForm(e)) return static_cast<int>(e.number);
        for (std::string_view f : Functions(e)) {
          if (f.empty()) return static_cast<int>(e.number);
        }
        return kPrimary;
      case ExprKind::kUnary:
        if (e.op == "NOT") return IsLogicalForm(e) ? kNotStrength : kPrimary;
        return kUnaryStrength;
      case ExprKind::kInList:
      case ExprKind::kInSelect:
      case ExprKind::kInTable:
      case ExprKind::kBetween:
      case ExprKind::kLike:
      case ExprKind::kIs:
      case ExprKind::kIsNull:
        return kCompareStrength;
      case ExprKind::kCollate:
        return kUnaryStrength;
      default:
        return kPrimary;
    }
  }

  // An operand of an operator of strength `parent`, in parentheses where it
  // binds more loosely, where both are comparisons (SQLite's = and < differ
  // in strength, Access's do not) or where the statement had them.
  Status Operand(const Expr& e, std::string* out, int parent = kCompareStrength,
                 Context context = Context::kValue) {
    const int strength =
        context == Context::kValue && IsLogicalForm(e) ? kUnaryStrength : Strength(e);
    const bool parens =
        strength < kPrimary && (e.parenthesized || strength < parent ||
                                (strength == kCompareStrength && parent == kCompareStrength));
    if (!parens) return Write(e, context, out);
    *out += "(";
    HERBAL_RETURN_IF_ERROR(Write(e, context, out));
    *out += ")";
    return Status::OK();
  }

  // One side of a comparison with a value of type `other`: a bare parameter
  // is converted as Access converts it for a number or a date (a client
  // that binds every value as text still compares numbers as numbers).
  Status Compared(const Expr& e, ValueType other, std::string* out) {
    if (e.kind == ExprKind::kText && other == ValueType::kDate) {
      // Text compared with a date is read as a date ('1/15/2024').
      if (auto date = ParseAccessDate(e.text)) {
        *out += TextLiteral(EngineDateText(*date));
        return Status::OK();
      }
    }
    if (e.kind == ExprKind::kParameter) {
      std::string_view convert;
      if (other == ValueType::kNumber || other == ValueType::kCurrency) convert = "access_number(";
      if (other == ValueType::kDate) convert = "access_date(";
      if (!convert.empty()) {
        *out += convert;
        HERBAL_RETURN_IF_ERROR(Write(e, Context::kValue, out));
        *out += ")";
        return Status::OK();
      }
    }
    return Operand(e, out);
  }

  static bool IsComparison(const Expr& e) {
    if (e.kind != ExprKind::kBinary) return false;
    const std::string& op = e.parts[0];
    return op == "=" || op == "<>" || op == "<" || op == "<=" || op == ">" || op == ">=";
  }
  static bool IsLogicalWord(std::string_view op) {
    return op == "AND" || op == "OR" || op == "XOR" || op == "EQV" || op == "IMP";
  }

  // Whether SQLite writes `e` as a truth value of its own (1/0): the
  // comparisons, and NOT/And/Or over truth values (three-valued alike).
  static bool IsLogicalForm(const Expr& e) {
    if (syntax::IsTestKind(e.kind)) return true;
    switch (e.kind) {
      case ExprKind::kBinary:
        if (IsComparison(e)) return true;
        if (e.type != ValueType::kBoolean) return false;
        for (const std::string& op : e.parts) {
          if (op != "AND" && op != "OR") return false;
        }
        return true;
      case ExprKind::kUnary:
        return e.op == "NOT" && e.args[0]->type == ValueType::kBoolean;
      default:
        return false;
    }
  }

  Status WriteUnary(const Expr& e, Context context, std::string* out) {
    if (e.op == "NOT") {
      if (IsLogicalForm(e)) {
        *out += "NOT ";
        return Operand(*e.args[0], out, kNotStrength, Context::kCondition);
      }
      // Access's NOT of a number is bitwise: NOT 5 is -6.
      if (context == Context::kCondition) *out += "(";
      *out += "access_not(";
      HERBAL_RETURN_IF_ERROR(Write(*e.args[0], Context::kValue, out));
      *out += context == Context::kCondition ? ") <> 0)" : ")";
      return Status::OK();
    }
    *out += e.op;
    return Operand(*e.args[0], out, kUnaryStrength);
  }

  static bool IsNumeric(ValueType t) {
    return t == ValueType::kNumber || t == ValueType::kCurrency || t == ValueType::kBoolean;
  }

  // The function that computes each operator of a run, or empty where
  // SQLite's operator means Access's. Linear in the run.
  static std::vector<std::string_view> Functions(const Expr& e) {
    std::vector<std::string_view> functions(e.parts.size());
    const bool logical = IsLogicalForm(e);
    // SQLite's + adds numbers only; Access joins two texts: + stays SQLite's
    // while every operand so far is a number.
    bool numbers = IsNumeric(e.args[0]->type);
    for (size_t i = 0; i < e.parts.size(); ++i) {
      const std::string& op = e.parts[i];
      numbers = numbers && IsNumeric(e.args[i + 1]->type) && (op == "+" || op == "-");
      if (op == "&") {
        functions[i] = "access_concat";
      } else if (op == "MOD") {
        functions[i] = "access_mod";
      } else if (op == "\\") {
        functions[i] = "access_intdiv";
      } else if (op == "^") {
        functions[i] = "access_power";
      } else if (op == "/") {
        functions[i] = "access_divide";
      } else if (op == "+") {
        if (!numbers) functions[i] = "access_add";
      } else if (IsLogicalWord(op) && !logical) {
        functions[i] = op == "AND"   ? "access_and"
                       : op == "OR"  ? "access_or"
                       : op == "XOR" ? "access_xor"
                       : op == "EQV" ? "access_eqv"
                                     : "access_imp";
      }
    }
    return functions;
  }

  // Text compared with text, where neither side is a column (a column
  // carries its collation): compared as the file's sort order compares, with
  // letter case ignored, as Access compares every text.
  static bool NeedsCollation(const Expr& a, const Expr& b) {
    if (a.kind == ExprKind::kColumn || b.kind == ExprKind::kColumn) return false;
    const bool ta = a.type == ValueType::kText, tb = b.type == ValueType::kText;
    const bool ua = a.type == ValueType::kUnknown && a.kind != ExprKind::kParameter;
    const bool ub = b.type == ValueType::kUnknown && b.kind != ExprKind::kParameter;
    return (ta && (tb || ub)) || (tb && ua);
  }

  // A run of operators of one strength, left to right.
  Status WriteBinary(const Expr& e, Context context, std::string* out) {
    const int strength = static_cast<int>(e.number);
    if (IsComparison(e)) {
      const Expr& a = *e.args[0];
      const Expr& b = *e.args[1];
      HERBAL_RETURN_IF_ERROR(Compared(a, b.type, out));
      if (NeedsCollation(a, b)) *out += std::string(" COLLATE ") + kAccessCollation;
      *out += " " + e.parts[0] + " ";
      return Compared(b, a.type, out);
    }
    if (IsLogicalForm(e)) {
      HERBAL_RETURN_IF_ERROR(Operand(*e.args[0], out, strength, Context::kCondition));
      for (size_t i = 0; i < e.parts.size(); ++i) {
        *out += " " + e.parts[i] + " ";
        HERBAL_RETURN_IF_ERROR(Operand(*e.args[i + 1], out, strength + 1, Context::kCondition));
      }
      return Status::OK();
    }
    // Xor, Eqv, Imp and And/Or of numbers are bitwise; where a condition is
    // tested, a value other than 0 holds.
    const bool bitwise = IsLogicalWord(e.parts[0]) && context == Context::kCondition;
    if (bitwise) *out += "(";
    // Operators that become functions nest: f(f(a, b), c); the opening
    // calls are written first so that a long run costs no recursion.
    const std::vector<std::string_view> functions = Functions(e);
    for (size_t i = e.parts.size(); i-- > 0;) {
      if (!functions[i].empty()) {
        *out += functions[i];
        *out += "(";
      }
    }
    if (!functions[0].empty()) {
      HERBAL_RETURN_IF_ERROR(Write(*e.args[0], Context::kValue, out));
    } else {
      HERBAL_RETURN_IF_ERROR(Operand(*e.args[0], out, strength));
    }
    for (size_t i = 0; i < e.parts.size(); ++i) {
      if (ShouldStopCall()) return Status::Timeout(kCallStoppedMessage);
      if (!functions[i].empty()) {
        *out += ", ";
        HERBAL_RETURN_IF_ERROR(Write(*e.args[i + 1], Context::kValue, out));
        *out += ")";
      } else {
        // a - b - c needs no parentheses; a - (b - c) keeps them.
        *out += " " + e.parts[i] + " ";
        HERBAL_RETURN_IF_ERROR(Operand(*e.args[i + 1], out, strength + 1));
      }
    }
    if (bitwise) *out += " <> 0)";
    return Status::OK();
  }

  Status WriteList(const std::vector<syntax::ExprPtr>& list, size_t from, std::string* out) {
    for (size_t i = from; i < list.size(); ++i) {
      if (i > from) *out += ", ";
      HERBAL_RETURN_IF_ERROR(Write(*list[i], Context::kValue, out));
    }
    return Status::OK();
  }

  Status WriteCall(const Expr& e, std::string* out) {
    if (e.text.empty()) {  // a row value
      *out += "(";
      HERBAL_RETURN_IF_ERROR(WriteList(e.args, 0, out));
      *out += ")";
      return Status::OK();
    }
    const size_t n = e.args.size();
    if (!e.distinct && !e.star && !e.window && !e.filter) {
      // Access evaluates only the branch it takes (IIf(b = 0, 0, a \ b) is
      // safe), so these become CASE and coalesce rather than calls.
      if (EqualsIgnoringAsciiCase(e.text, "IIF") && n == 3) {
        *out += "CASE WHEN ";
        HERBAL_RETURN_IF_ERROR(Truth(*e.args[0], "IIf", out));
        *out += " THEN ";
        HERBAL_RETURN_IF_ERROR(Write(*e.args[1], Context::kValue, out));
        *out += " ELSE ";
        HERBAL_RETURN_IF_ERROR(Write(*e.args[2], Context::kValue, out));
        *out += " END";
        return Status::OK();
      }
      if (EqualsIgnoringAsciiCase(e.text, "SWITCH") && n > 0 && n % 2 == 0) {
        *out += "CASE";
        for (size_t i = 0; i < n; i += 2) {
          *out += " WHEN ";
          HERBAL_RETURN_IF_ERROR(Truth(*e.args[i], "Switch", out));
          *out += " THEN ";
          HERBAL_RETURN_IF_ERROR(Write(*e.args[i + 1], Context::kValue, out));
        }
        *out += " END";
        return Status::OK();
      }
      if (EqualsIgnoringAsciiCase(e.text, "NZ") && (n == 1 || n == 2)) {
        *out += "coalesce(";
        HERBAL_RETURN_IF_ERROR(Write(*e.args[0], Context::kValue, out));
        *out += ", ";
        if (n == 2) {
          HERBAL_RETURN_IF_ERROR(Write(*e.args[1], Context::kValue, out));
        } else {
          *out += "''";
        }
        *out += ")";
        return Status::OK();
      }
    }
    if (EqualsIgnoringAsciiCase(e.text, "IIF") || EqualsIgnoringAsciiCase(e.text, "SWITCH") ||
        EqualsIgnoringAsciiCase(e.text, "NZ")) {
      return Status::InvalidArgument(
          e.text +
          ": wrong number of arguments (IIf takes 3, Switch pairs of a condition and a "
          "value, Nz 1 or 2)");
    }
    *out += NameText(e.text);
    *out += "(";
    if (e.star) {
      *out += "*";
    } else {
      if (e.distinct) *out += "DISTINCT ";
      HERBAL_RETURN_IF_ERROR(WriteList(e.args, 0, out));
    }
    *out += ")";
    if (e.filter) {
      *out += " FILTER (WHERE ";
      HERBAL_RETURN_IF_ERROR(Write(*e.filter, Context::kCondition, out));
      *out += ")";
    }
    if (e.window) {
      *out += " OVER ";
      if (!e.window->has_spec) {
        *out += NameText(e.window->name);
      } else {
        HERBAL_RETURN_IF_ERROR(WriteWindow(*e.window, out));
      }
    }
    return Status::OK();
  }

  // A condition of IIf or Switch: as it is when it is a truth value, else
  // by Access's truth of a value (access_truth: Null false, numbers unless
  // 0, 'True' and 'False', text that reads as a number).
  Status Truth(const Expr& e, std::string_view fn, std::string* out) {
    if (e.type == ValueType::kBoolean) return Write(e, Context::kCondition, out);
    *out += "access_truth(";
    HERBAL_RETURN_IF_ERROR(Write(e, Context::kValue, out));
    *out += ", " + TextLiteral(fn) + ")";
    return Status::OK();
  }

  Status WriteCase(const Expr& e, std::string* out) {
    *out += "CASE";
    size_t i = 0;
    if (e.has_operand) {
      *out += " ";
      HERBAL_RETURN_IF_ERROR(Write(*e.args[0], Context::kValue, out));
      i = 1;
    }
    const size_t end = e.args.size() - (e.has_else ? 1 : 0);
    for (; i + 1 < end + 1 && i < end; i += 2) {
      *out += " WHEN ";
      HERBAL_RETURN_IF_ERROR(
          Write(*e.args[i], e.has_operand ? Context::kValue : Context::kCondition, out));
      *out += " THEN ";
      HERBAL_RETURN_IF_ERROR(Write(*e.args[i + 1], Context::kValue, out));
    }
    if (e.has_else) {
      *out += " ELSE ";
      HERBAL_RETURN_IF_ERROR(Write(*e.args.back(), Context::kValue, out));
    }
    *out += " END";
    return Status::OK();
  }

  Status WriteOrderTerms(const std::vector<OrderTerm>& terms, std::string* out) {
    for (size_t i = 0; i < terms.size(); ++i) {
      if (i) *out += ", ";
      HERBAL_RETURN_IF_ERROR(Write(*terms[i].expr, Context::kValue, out));
      *out += OrderSuffix(terms[i]);
    }
    return Status::OK();
  }

  static std::string OrderSuffix(const OrderTerm& t) {
    std::string s;
    if (t.desc) s += " DESC";
    if (t.asc) s += " ASC";
    if (!t.nulls.empty()) s += " NULLS " + t.nulls;
    return s;
  }

  Status WriteWindow(const Window& w, std::string* out) {
    *out += "(";
    std::string inner;
    if (!w.name.empty()) inner += NameText(w.name);
    if (!w.partition.empty()) {
      if (!inner.empty()) inner += " ";
      inner += "PARTITION BY ";
      HERBAL_RETURN_IF_ERROR(WriteList(w.partition, 0, &inner));
    }
    if (!w.order.empty()) {
      if (!inner.empty()) inner += " ";
      inner += "ORDER BY ";
      HERBAL_RETURN_IF_ERROR(WriteOrderTerms(w.order, &inner));
    }
    if (!w.frame_unit.empty()) {
      if (!inner.empty()) inner += " ";
      inner += w.frame_unit + " ";
      auto bound = [&](const std::string& kind, const syntax::ExprPtr& value) -> Status {
        if (value) {
          HERBAL_RETURN_IF_ERROR(Write(*value, Context::kValue, &inner));
          inner += " ";
        }
        inner += kind;
        return Status::OK();
      };
      if (w.between) inner += "BETWEEN ";
      HERBAL_RETURN_IF_ERROR(bound(w.start_kind, w.start));
      if (w.between) {
        inner += " AND ";
        HERBAL_RETURN_IF_ERROR(bound(w.end_kind, w.end));
      }
      if (!w.exclude.empty()) inner += " EXCLUDE " + w.exclude;
    }
    *out += inner + ")";
    return Status::OK();
  }

  // x op ALL (subquery) and x op ANY|SOME (subquery), which SQLite lacks:
  // whether the comparison holds for every (for some) row, Null when that
  // depends on a Null, as SQL defines them.
  Status WriteQuantified(const Expr& e, std::string* out) {
    const bool all = e.text == "ALL";
    std::string left, group;
    HERBAL_RETURN_IF_ERROR(Write(*e.args[0], Context::kValue, &left));
    HERBAL_RETURN_IF_ERROR(WriteSelect(*e.select, &group));
    const std::string rows = "EXISTS (WITH \"__rows\"(\"__value\") AS (" + group +
                             ") SELECT 1 FROM \"__rows\" WHERE ((" + left + ") " + e.op +
                             " \"__value\") IS ";
    *out += "CASE WHEN " + rows + (all ? "0" : "1") + ") THEN " + (all ? "0" : "1") + " WHEN " +
            rows + "NULL) THEN NULL ELSE " + (all ? "1" : "0") + " END";
    return CheckBudget(*out);
  }

  // ---- FROM ----

  Status WriteTableRefs(const std::vector<syntax::TableRefPtr>& refs, std::string* out) {
    for (size_t i = 0; i < refs.size(); ++i) {
      const TableRef& r = *refs[i];
      if (i) *out += r.join == "," ? ", " : " " + r.join + " ";
      switch (r.kind) {
        case TableRef::Kind::kTable:
        case TableRef::Kind::kFunction:
          for (size_t k = 0; k < r.parts.size(); ++k) {
            if (k) *out += '.';
            *out += NameText(r.parts[k]);
          }
          if (r.kind == TableRef::Kind::kFunction) {
            *out += "(";
            HERBAL_RETURN_IF_ERROR(WriteList(r.args, 0, out));
            *out += ")";
          }
          break;
        case TableRef::Kind::kSubquery:
          *out += "(";
          HERBAL_RETURN_IF_ERROR(WriteSelect(*r.select, out));
          *out += ")";
          break;
        case TableRef::Kind::kGroup:
          *out += "(";
          HERBAL_RETURN_IF_ERROR(WriteTableRefs(r.members, out));
          *out += ")";
          break;
      }
      if (!r.alias.empty()) *out += " AS " + NameText(r.alias);
      if (r.on) {
        *out += " ON ";
        HERBAL_RETURN_IF_ERROR(Write(*r.on, Context::kCondition, out));
      }
      if (!r.using_columns.empty()) {
        *out += " USING (";
        for (size_t k = 0; k < r.using_columns.size(); ++k) {
          if (k) *out += ", ";
          *out += NameText(r.using_columns[k]);
        }
        *out += ")";
      }
    }
    return Status::OK();
  }

  // ---- SELECT ----

  // The parts of one member as text.
  struct CoreText {
    std::string quantifier;          // " DISTINCT", " ALL" or ""
    std::vector<std::string> items;  // each item's expression
    std::vector<std::string> aliases;
    std::vector<bool> star;
    std::string from;               // " FROM ..." or ""
    std::string rest;               // " WHERE ... GROUP BY ... HAVING ... WINDOW ..."
    std::vector<std::string> rows;  // VALUES: each row's "(...)"
  };

  // `name_expressions`: the statement's own result columns, where Access
  // names an expression without an alias Expr1000, Expr1001 ...
  Status Pieces(const SelectCore& c, bool name_expressions, CoreText* t) {
    if (c.values) {
      for (const auto& row : c.rows) {
        std::string r = "(";
        HERBAL_RETURN_IF_ERROR(WriteList(row, 0, &r));
        t->rows.push_back(r + ")");
      }
      return Status::OK();
    }
    int expressions = 0;
    if (c.distinct) t->quantifier = " DISTINCT";
    if (c.all) t->quantifier = " ALL";
    for (const SelectItem& item : c.items) {
      std::string expr;
      HERBAL_RETURN_IF_ERROR(Write(*item.expr, Context::kValue, &expr));
      t->items.push_back(std::move(expr));
      const ExprKind kind = item.expr->kind;
      if (item.alias.empty() && name_expressions && kind != ExprKind::kColumn &&
          kind != ExprKind::kStar) {
        t->aliases.push_back(AccessExpressionName(expressions++));
      } else {
        t->aliases.push_back(item.alias);
      }
      t->star.push_back(item.expr->kind == ExprKind::kStar);
    }
    if (!c.from.empty()) {
      t->from = " FROM ";
      HERBAL_RETURN_IF_ERROR(WriteTableRefs(c.from, &t->from));
    }
    if (c.where) {
      t->rest += " WHERE ";
      HERBAL_RETURN_IF_ERROR(Write(*c.where, Context::kCondition, &t->rest));
    }
    if (!c.group.empty()) {
      t->rest += " GROUP BY ";
      HERBAL_RETURN_IF_ERROR(WriteList(c.group, 0, &t->rest));
    }
    if (c.having) {
      t->rest += " HAVING ";
      HERBAL_RETURN_IF_ERROR(Write(*c.having, Context::kCondition, &t->rest));
    }
    for (size_t i = 0; i < c.windows.size(); ++i) {
      t->rest += i ? ", " : " WINDOW ";
      t->rest += NameText(c.windows[i].name) + " AS ";
      HERBAL_RETURN_IF_ERROR(WriteWindow(c.windows[i].window, &t->rest));
    }
    return Status::OK();
  }

  static std::string Items(const CoreText& t) {
    std::string s;
    for (size_t i = 0; i < t.items.size(); ++i) {
      s += i ? ", " : " ";
      s += t.items[i];
      if (!t.aliases[i].empty()) s += " AS " + NameText(t.aliases[i]);
    }
    return s;
  }

  // The member without TOP, ORDER BY and LIMIT.
  static std::string Plain(const CoreText& t, bool values) {
    if (values) {
      std::string s = "VALUES ";
      for (size_t i = 0; i < t.rows.size(); ++i) s += (i ? ", " : "") + t.rows[i];
      return s;
    }
    return "SELECT" + t.quantifier + Items(t) + t.from + t.rest;
  }

  // The number of rows TOP keeps, as an SQL expression.
  static std::string TopRows(const SelectCore& c, const CoreText& t) {
    if (!c.top->percent) return c.top->count;
    // Access rounds a share of the rows up: TOP 10 PERCENT of 15 rows is 2.
    return "(SELECT CAST(x AS INTEGER) + (x > CAST(x AS INTEGER)) FROM (SELECT count(*) * " +
           c.top->count + " / 100.0 AS x FROM (" + Plain(t, false) + ")))";
  }

  // The key expression of an ORDER BY term: a column number or an alias
  // stands for its select item.
  Status KeyOf(const CoreText& t, const OrderTerm& term, std::string* key) {
    const Expr& e = *term.expr;
    if (e.kind == ExprKind::kNumber &&
        e.text.find_first_not_of("0123456789") == std::string::npos && e.text.size() < 10) {
      const size_t p = std::stoul(e.text);
      for (size_t j = 0; j < p && j < t.items.size(); ++j) {
        if (t.star[j]) {
          return Status::NotSupported(
              "not supported by this driver: TOP with ORDER BY a column number after *; "
              "name the column instead");
        }
      }
      if (p >= 1 && p <= t.items.size()) {
        *key = t.items[p - 1];
        return Status::OK();
      }
    }
    if (e.kind == ExprKind::kColumn && e.parts.size() == 1) {
      for (size_t j = 0; j < t.items.size(); ++j) {
        if (!t.aliases[j].empty() && jet::SameName(t.aliases[j], e.parts[0])) {
          *key = t.items[j];
          return Status::OK();
        }
      }
    }
    return Write(e, Context::kValue, key);
  }

  // SELECT TOP n ... : LIMIT n, and with ORDER BY the rows that tie with the
  // last one too, as Access returns them. `order`: the member's own ORDER BY
  // (not a compound's), or null.
  Status WriteTop(const SelectCore& c, const CoreText& t, const std::vector<OrderTerm>* order,
                  std::string* out) {
    if (c.in_expression && (c.top->percent || (order && !order->empty()))) {
      return WriteTopInExpression(c, t, order, out);
    }
    const std::string rows = TopRows(c, t);
    *out += Plain(t, false);
    if (!order || order->empty()) {
      *out += " LIMIT " + rows;
      return Status::OK();
    }
    // Every key becomes a column of the member, and the rank of each row
    // among those keys counts the rows to keep: ranks up to n.
    std::string keys, window;
    for (size_t i = 0; i < order->size(); ++i) {
      std::string expr;
      HERBAL_RETURN_IF_ERROR(KeyOf(t, (*order)[i], &expr));
      const std::string key = "\"__top_key" + std::to_string(i + 1) + "\"";
      keys += ", " + expr + " AS " + key;
      window += (i ? ", " : "") + key + OrderSuffix((*order)[i]);
    }
    const std::string inner = "SELECT" + t.quantifier + Items(t) + keys + t.from + t.rest;
    *out += " ORDER BY ";
    HERBAL_RETURN_IF_ERROR(WriteOrderTerms(*order, out));
    *out += " LIMIT (SELECT count(*) FROM (SELECT rank() OVER (ORDER BY " + window +
            ") AS \"__top_rank\" FROM (" + inner + ")) WHERE \"__top_rank\" <= " + rows + ")";
    return Status::OK();
  }

  // TOP in a subquery of an expression, which may refer to the query around
  // it: SQLite's LIMIT cannot, so the rows are numbered by their rank among
  // the keys (or in order, for PERCENT alone) and filtered, in a query that
  // gives the same columns their names back.
  Status WriteTopInExpression(const SelectCore& c, const CoreText& t,
                              const std::vector<OrderTerm>* order, std::string* out) {
    for (bool star : t.star) {
      if (star) {
        return Status::NotSupported(
            "not supported by this driver: TOP with ORDER BY or PERCENT and * in a subquery; name "
            "the columns instead");
      }
    }
    std::string inner = "SELECT" + t.quantifier, outer = "SELECT ", window;
    for (size_t i = 0; i < t.items.size(); ++i) {
      const std::string column = "\"__top_c" + std::to_string(i + 1) + "\"";
      inner += (i ? ", " : " ") + t.items[i] + " AS " + column;
      outer += (i ? ", " : "") + column + " AS " + QuotedSqlName(ResultName(c, i));
    }
    if (order) {
      for (size_t i = 0; i < order->size(); ++i) {
        std::string expr;
        HERBAL_RETURN_IF_ERROR(KeyOf(t, (*order)[i], &expr));
        const std::string key = "\"__top_key" + std::to_string(i + 1) + "\"";
        inner += ", " + expr + " AS " + key;
        window += (i ? ", " : "") + key + OrderSuffix((*order)[i]);
      }
    }
    inner += t.from + t.rest;
    const std::string rank =
        window.empty() ? "row_number() OVER ()" : "rank() OVER (ORDER BY " + window + ")";
    std::string rows = c.top->count;
    if (c.top->percent) {
      const std::string x = "(\"__top_count\" * " + c.top->count + " / 100.0)";
      rows = "CAST(" + x + " AS INTEGER) + (" + x + " > CAST(" + x + " AS INTEGER))";
    }
    *out += outer + " FROM (SELECT *, " + rank + " AS \"__top_rank\"" +
            (c.top->percent ? ", count(*) OVER () AS \"__top_count\"" : "") + " FROM (" + inner +
            ")) WHERE \"__top_rank\" <= " + rows + " ORDER BY \"__top_rank\"";
    return Status::OK();
  }

  // The name of a member's result column: its alias, a column's name, or
  // Access's name for an expression.
  static std::string ResultName(const SelectCore& c, size_t i) {
    const SelectItem& item = c.items[i];
    if (!item.alias.empty()) return item.alias;
    if (item.expr->kind == ExprKind::kColumn) return item.expr->parts.back();
    int expressions = 0;
    for (size_t k = 0; k < i; ++k) {
      if (c.items[k].alias.empty() && c.items[k].expr->kind != ExprKind::kColumn) ++expressions;
    }
    return AccessExpressionName(expressions);
  }

  Status WriteTail(const Select& s, std::string* out) {
    if (!s.order.empty()) {
      *out += " ORDER BY ";
      HERBAL_RETURN_IF_ERROR(WriteOrderTerms(s.order, out));
    }
    if (s.limit) {
      *out += " LIMIT ";
      HERBAL_RETURN_IF_ERROR(Write(*s.limit, Context::kValue, out));
      if (s.offset_expr) {
        *out += " OFFSET ";
        HERBAL_RETURN_IF_ERROR(Write(*s.offset_expr, Context::kValue, out));
      }
    }
    return Status::OK();
  }

  // `outermost`: the statement's query, whose columns the client sees.
  Status WriteSelect(const Select& s, std::string* out, bool outermost = false) {
    if (!s.with.empty()) {
      *out += s.recursive ? "WITH RECURSIVE " : "WITH ";
      for (size_t i = 0; i < s.with.size(); ++i) {
        const syntax::CommonTable& cte = s.with[i];
        if (i) *out += ", ";
        *out += NameText(cte.name);
        if (!cte.columns.empty()) {
          *out += "(";
          for (size_t k = 0; k < cte.columns.size(); ++k) {
            if (k) *out += ", ";
            *out += NameText(cte.columns[k]);
          }
          *out += ")";
        }
        *out += " AS ";
        if (!cte.materialized.empty()) *out += cte.materialized + " ";
        *out += "(";
        HERBAL_RETURN_IF_ERROR(WriteSelect(*cte.select, out));
        *out += ")";
      }
      *out += " ";
    }
    const bool compound = s.cores.size() > 1;
    for (size_t i = 0; i < s.cores.size(); ++i) {
      const SelectCore& c = s.cores[i];
      if (i) *out += " " + s.operators[i - 1] + " ";
      CoreText t;
      HERBAL_RETURN_IF_ERROR(Pieces(c, outermost && i == 0, &t));
      if (!c.top) {
        *out += Plain(t, c.values);
        if (!c.order.empty()) {
          *out += " ORDER BY ";
          HERBAL_RETURN_IF_ERROR(WriteOrderTerms(c.order, out));
        }
      } else if (!compound) {
        HERBAL_RETURN_IF_ERROR(WriteTop(c, t, &s.order, out));
        if (s.limit) HERBAL_RETURN_IF_ERROR(WriteTail(s, out));
        return CheckBudget(*out);
      } else {
        // A member with TOP becomes a subquery, so that its LIMIT is its own.
        *out += "SELECT * FROM (";
        HERBAL_RETURN_IF_ERROR(WriteTop(c, t, &c.order, out));
        *out += ")";
      }
    }
    HERBAL_RETURN_IF_ERROR(WriteTail(s, out));
    return CheckBudget(*out);
  }

  Status CheckBudget(const std::string& out) const {
    if (out.size() <= budget_) return Status::OK();
    return Status::NotSupported(
        "not supported by this driver: a statement whose translation for SQLite exceeds " +
        std::to_string(budget_) + " bytes (nested TOP, ALL, ANY or SOME repeat parts of it)");
  }

  const syntax::Statement& statement_;
  const size_t budget_;
  const std::vector<PivotValue>* pivot_values_;
  std::string* pivot_query_;
};

}  // namespace

std::string AccessExpressionName(int index) { return "Expr" + std::to_string(1000 + index); }

herbal::Status WriteSqlite(const syntax::Statement& statement, size_t budget,
                           const std::vector<PivotValue>* pivot_values, std::string* out,
                           std::string* pivot_query) {
  Writer writer(statement, budget, pivot_values, pivot_query);
  return writer.Run(out);
}

}  // namespace herbal::driver::sql
