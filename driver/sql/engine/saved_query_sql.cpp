#include "driver/sql/engine/saved_query_sql.h"

#include <algorithm>
#include <map>

#include "common/unicode.h"
#include "jet/names.h"

namespace herbal::driver::sql {
namespace {

// MSysQueries attributes.
constexpr int kType = 1;
constexpr int kParameter = 2;
constexpr int kOptions = 3;
constexpr int kTable = 5;
constexpr int kColumn = 6;
constexpr int kJoin = 7;
constexpr int kWhere = 8;
constexpr int kGroupBy = 9;
constexpr int kHaving = 10;
constexpr int kOrderBy = 11;

// Options (attribute 3).
constexpr int kAllColumns = 1;
constexpr int kDistinct = 2;
constexpr int kOwnerAccess = 4;
constexpr int kDistinctRow = 8;

// A crosstab column's role (attribute 6 and 9 flags).
constexpr int kPivot = 1;
constexpr int kRowHeading = 2;

constexpr std::u16string_view kNewLine = u"\r\n";

using Kind = QueryText::Kind;

std::vector<const QueryRow*> RowsOf(const SavedQuery& q, int attribute) {
  std::vector<const QueryRow*> out;
  for (const QueryRow& r : q.rows) {
    if (r.attribute == attribute) out.push_back(&r);
  }
  return out;
}

// A name as SQL text: bracketed unless it is a plain identifier.
std::u16string Name(std::u16string_view name) {
  bool plain = !name.empty() && !(name[0] >= u'0' && name[0] <= u'9');
  for (char16_t c : name) {
    plain &= (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
             c == u'_' || c > 0x7F;
  }
  return plain ? std::u16string(name) : u"[" + std::u16string(name) + u"]";
}

std::u16string Join(const std::vector<std::u16string>& parts, std::u16string_view separator) {
  std::u16string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

std::u16string Trimmed(std::u16string_view s) {
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\r' || s.back() == u'\n' ||
                        s.back() == u'\t' || s.back() == u';' || s.back() == u'\0')) {
    s.remove_suffix(1);
  }
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\r' || s.front() == u'\n')) {
    s.remove_prefix(1);
  }
  return std::u16string(s);
}

// "expr" or "expr AS alias".
std::u16string ColumnText(const QueryRow& r) {
  return r.name1.empty() ? r.expression : r.expression + u" AS " + Name(r.name1);
}

// The FROM clause: the tables, nested into joins as the join rows say; the
// tables no join takes stand first, separated by commas.
std::u16string FromClause(const SavedQuery& q) {
  struct Item {
    std::vector<std::u16string> names;  // the tables (aliases) it holds
    std::u16string text;
    bool joined = false;
  };
  std::vector<Item> items;
  for (const QueryRow* t : RowsOf(q, kTable)) {
    if (!t->expression.empty() && t->name1.empty()) continue;  // a union's member
    Item item;
    item.names.push_back(t->name2.empty() ? t->name1 : t->name2);
    item.text = Name(t->name1) + (t->name2.empty() ? u"" : u" AS " + Name(t->name2));
    items.push_back(std::move(item));
  }
  auto find = [&](const std::u16string& name) -> int {
    for (size_t i = 0; i < items.size(); ++i) {
      for (const std::u16string& n : items[i].names) {
        if (jet::SameName(n, name)) return static_cast<int>(i);
      }
    }
    return -1;
  };
  const std::vector<const QueryRow*> joins = RowsOf(q, kJoin);
  for (size_t j = 0; j < joins.size();) {
    // Consecutive rows joining the same two tables make one join.
    size_t end = j + 1;
    while (end < joins.size() && joins[end]->name1 == joins[j]->name1 &&
           joins[end]->name2 == joins[j]->name2) {
      ++end;
    }
    std::u16string on;
    if (end - j == 1) {
      on = joins[j]->expression;
    } else {
      std::vector<std::u16string> conditions;
      for (size_t k = end; k-- > j;) conditions.push_back(u"(" + joins[k]->expression + u")");
      on = Join(conditions, u" AND ");
    }
    const int left = find(joins[j]->name1), right = find(joins[j]->name2);
    const int flag = joins[j]->flag;
    j = end;
    if (left < 0 || right < 0 || left == right) continue;
    const char16_t* kind = flag == 2   ? u" LEFT JOIN "
                           : flag == 3 ? u" RIGHT JOIN "
                                       : u" INNER JOIN ";
    Item& l = items[static_cast<size_t>(left)];
    Item& r = items[static_cast<size_t>(right)];
    l.text = (l.joined ? u"(" + l.text + u")" : l.text) + kind +
             (r.joined ? u"(" + r.text + u")" : r.text) + u" ON " + on;
    l.joined = true;
    l.names.insert(l.names.end(), r.names.begin(), r.names.end());
    items.erase(items.begin() + right);
  }
  std::vector<std::u16string> parts;
  for (const Item& i : items) {
    if (!i.joined) parts.push_back(i.text);
  }
  for (const Item& i : items) {
    if (i.joined) parts.push_back(i.text);
  }
  return Join(parts, u", ");
}

std::u16string Clause(const SavedQuery& q, int attribute, std::u16string_view keyword,
                      std::u16string_view separator, int only_flag = -1) {
  std::vector<std::u16string> parts;
  for (const QueryRow* r : RowsOf(q, attribute)) {
    if (only_flag >= 0 && r->flag != only_flag) continue;
    std::u16string text = r->expression;
    if (attribute == kOrderBy && (r->name1 == u"D" || r->name1 == u"d")) text += u" DESC";
    parts.push_back(std::move(text));
  }
  if (parts.empty()) return u"";
  return std::u16string(kNewLine) + std::u16string(keyword) + u" " + Join(parts, separator);
}

const char16_t* ParameterType(int flag) {
  switch (flag) {
    case 1:
      return u"Bit";
    case 2:
      return u"Byte";
    case 3:
      return u"Short";
    case 4:
      return u"Long";
    case 5:
      return u"Currency";
    case 6:
      return u"IEEESingle";
    case 7:
      return u"IEEEDouble";
    case 8:
      return u"DateTime";
    case 9:
      return u"Binary";
    case 11:
      return u"LongBinary";
    case 12:
      return u"Memo";
    case 15:
      return u"Guid";
    case 16:
      return u"Decimal";
    default:
      return u"Text";
  }
}

int OptionFlags(const SavedQuery& q) {
  int flags = 0;
  for (const QueryRow* r : RowsOf(q, kOptions)) flags |= r->flag;
  return flags;
}

// SELECT [DISTINCT] columns [INTO target] FROM ... WHERE ... GROUP BY ...
// HAVING ... ORDER BY ...; the columns of a crosstab are its row headings.
std::u16string SelectText(const SavedQuery& q, Kind kind, const std::u16string& target) {
  const int options = OptionFlags(q);
  std::u16string s = u"SELECT ";
  if (options & kDistinct) {
    s += u"DISTINCT ";
  } else if (options & kDistinctRow) {
    s += u"DISTINCTROW ";
  }
  std::vector<std::u16string> columns;
  for (const QueryRow* r : RowsOf(q, kColumn)) {
    if (kind == Kind::kCrosstab && r->flag != kRowHeading) continue;
    columns.push_back(ColumnText(*r));
  }
  if ((options & kAllColumns) || columns.empty()) columns.push_back(u"*");
  s += Join(columns, u", ");
  if (kind == Kind::kMakeTable) s += u" INTO " + Name(target);
  s += std::u16string(kNewLine) + u"FROM " + FromClause(q);
  s += Clause(q, kWhere, u"WHERE", u" AND ");
  s += Clause(q, kGroupBy, u"GROUP BY", u", ", kind == Kind::kCrosstab ? kRowHeading : -1);
  s += Clause(q, kHaving, u"HAVING", u" AND ");
  s += Clause(q, kOrderBy, u"ORDER BY", u", ");
  if (options & kOwnerAccess) s += std::u16string(kNewLine) + u"WITH OWNERACCESS OPTION";
  return s;
}

}  // namespace

bool QueryText::view() const {
  return parameters.empty() &&
         (kind == Kind::kSelect || kind == Kind::kUnion || kind == Kind::kCrosstab);
}

bool QueryText::action() const {
  return !(kind == Kind::kSelect || kind == Kind::kUnion || kind == Kind::kCrosstab);
}

const char* QueryText::kind_name() const {
  switch (kind) {
    case Kind::kSelect:
      return "select";
    case Kind::kUnion:
      return "union";
    case Kind::kCrosstab:
      return "crosstab";
    case Kind::kMakeTable:
      return "make-table";
    case Kind::kAppend:
      return "append";
    case Kind::kUpdate:
      return "update";
    case Kind::kDelete:
      return "delete";
    case Kind::kDataDefinition:
      return "data-definition";
    case Kind::kPassThrough:
      return "pass-through";
  }
  return "select";
}

Status SavedQuerySql(const SavedQuery& q, QueryText* out) {
  const std::vector<const QueryRow*> type = RowsOf(q, kType);
  const std::string where = "saved query " + Utf16ToUtf8(q.name) + ": ";
  if (type.empty()) return Status::NotSupported(where + "its definition states no kind");
  static const std::map<int, Kind> kKinds = {
      {1, Kind::kSelect},         {2, Kind::kMakeTable},   {3, Kind::kAppend},
      {4, Kind::kUpdate},         {5, Kind::kDelete},      {6, Kind::kCrosstab},
      {7, Kind::kDataDefinition}, {8, Kind::kPassThrough}, {9, Kind::kUnion}};
  auto kind = kKinds.find(type[0]->flag);
  if (kind == kKinds.end()) {
    return Status::NotSupported(where + "queries of kind " + std::to_string(type[0]->flag) +
                                " are not supported");
  }
  QueryText t;
  t.kind = kind->second;
  const std::u16string target = type[0]->name1;
  std::vector<std::u16string> declared;
  for (const QueryRow* p : RowsOf(q, kParameter)) {
    t.parameters.push_back(p->name1);
    t.parameter_types.push_back(static_cast<uint8_t>(p->flag));
    declared.push_back(Name(p->name1) + u" " + ParameterType(p->flag));
  }
  std::u16string s;
  switch (t.kind) {
    case Kind::kSelect:
    case Kind::kMakeTable:
      s = SelectText(q, t.kind, target);
      break;
    case Kind::kCrosstab: {
      std::vector<std::u16string> values, pivots;
      for (const QueryRow* r : RowsOf(q, kColumn)) {
        if (r->flag == 0) values.push_back(ColumnText(*r));
        if (r->flag == kPivot) pivots.push_back(r->expression);
      }
      s = u"TRANSFORM " + Join(values, u", ") + std::u16string(kNewLine) +
          SelectText(q, t.kind, target) + std::u16string(kNewLine) + u"PIVOT " +
          Join(pivots, u", ");
      break;
    }
    case Kind::kUnion: {
      std::vector<std::u16string> members;
      for (const QueryRow* r : RowsOf(q, kTable)) {
        if (!r->expression.empty()) members.push_back(Trimmed(r->expression));
      }
      const bool all = (OptionFlags(q) & kAllColumns) != 0;
      s = Join(members, std::u16string(kNewLine) + (all ? u"UNION ALL " : u"UNION "));
      s += Clause(q, kOrderBy, u"ORDER BY", u", ");
      break;
    }
    case Kind::kAppend: {
      std::vector<std::u16string> targets, values;
      for (const QueryRow* r : RowsOf(q, kColumn)) {
        if (!r->name2.empty()) targets.push_back(Name(r->name2));
        values.push_back(r->expression);
      }
      s = u"INSERT INTO " + Name(target);
      if (!targets.empty()) s += u" (" + Join(targets, u", ") + u")";
      s += std::u16string(kNewLine) + u"SELECT " + Join(values, u", ") + std::u16string(kNewLine) +
           u"FROM " + FromClause(q);
      s += Clause(q, kWhere, u"WHERE", u" AND ");
      break;
    }
    case Kind::kUpdate: {
      std::vector<std::u16string> sets;
      for (const QueryRow* r : RowsOf(q, kColumn))
        sets.push_back(r->name2 + u" = " + r->expression);
      s = u"UPDATE " + FromClause(q) + std::u16string(kNewLine) + u"SET " + Join(sets, u", ");
      s += Clause(q, kWhere, u"WHERE", u" AND ");
      break;
    }
    case Kind::kDelete: {
      std::vector<std::u16string> columns;
      for (const QueryRow* r : RowsOf(q, kColumn)) columns.push_back(ColumnText(*r));
      s = u"DELETE " + (columns.empty() ? u"*" : Join(columns, u", ")) + std::u16string(kNewLine) +
          u"FROM " + FromClause(q);
      s += Clause(q, kWhere, u"WHERE", u" AND ");
      break;
    }
    case Kind::kDataDefinition:
    case Kind::kPassThrough:
      s = Trimmed(type[0]->expression);
      break;
  }
  t.body = s;
  t.sql = (declared.empty()
               ? u""
               : u"PARAMETERS " + Join(declared, u", ") + u";" + std::u16string(kNewLine)) +
          s + u";";
  *out = std::move(t);
  return Status::OK();
}

}  // namespace herbal::driver::sql
