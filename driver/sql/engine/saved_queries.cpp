#include "driver/sql/engine/saved_queries.h"

#include <algorithm>

#include "common/ascii.h"
#include "common/unicode.h"
#include "driver/sql/dialect/access_dialect.h"
#include "driver/sql/dialect/access_tokenizer.h"
#include "jet/names.h"

namespace herbal::driver::sql {
namespace {

// Queries built on queries are followed this deep (a loop is refused).
constexpr int kMaxDepth = 32;

// The name a token stands for: a bare name, or a quoted one without its
// quotes ("" and ]] not unfolded: neither appears in Access names).
std::string_view TokenName(std::string_view token, AccessToken kind) {
  switch (kind) {
    case AccessToken::kName:
      return token;
    case AccessToken::kBracketed:
    case AccessToken::kBackquoted:
    case AccessToken::kDoubleQuoted:
      return token.size() >= 2 ? token.substr(1, token.size() - 2) : std::string_view();
    default:
      return {};
  }
}

// Each name token of `sql`, in order.
std::vector<std::string_view> Names(std::string_view sql) {
  std::vector<std::string_view> out;
  AccessToken kind;
  for (size_t pos = 0; pos < sql.size();) {
    const size_t len = NextAccessToken(sql, pos, &kind);
    if (len == 0) break;
    std::string_view name = TokenName(sql.substr(pos, len), kind);
    if (!name.empty()) out.push_back(name);
    pos += len;
  }
  return out;
}

bool SameUtf8Name(std::string_view a, std::u16string_view b) {
  std::optional<std::u16string> wide = Utf8ToUtf16(a);
  return wide && jet::SameName(*wide, b);
}

// A token of `sql` at `pos` that is not blanks or a comment.
struct Token {
  size_t pos = 0;
  size_t len = 0;
  AccessToken kind = AccessToken::kEnd;
  std::string_view text;
};
Token Next(std::string_view sql, size_t pos) {
  Token t;
  t.pos = SkipBlanksAndComments(sql, pos);
  t.len = NextAccessToken(sql, t.pos, &t.kind);
  t.text = sql.substr(t.pos, t.len);
  return t;
}

}  // namespace

void SavedQueries::Load(std::vector<SavedQuery> queries) {
  queries_ = std::move(queries);
  entries_.clear();
  for (const SavedQuery& q : queries_) {
    Entry e;
    e.name = q.name;
    e.status = SavedQuerySql(q, &e.text);
    const std::string name = Utf16ToUtf8(q.name);
    if (e.status.ok() && e.text.action()) {
      e.status = Status::ReadOnly(
          "the database is read-only: " + name + " is " +
          (e.text.kind == QueryText::Kind::kAppend || e.text.kind == QueryText::Kind::kUpdate
               ? "an "
               : "a ") +
          e.text.kind_name() + " query");
    } else if (e.status.ok() && !e.text.view()) {
      std::string markers;
      for (size_t i = 0; i < e.text.parameters.size(); ++i) markers += i ? ", ?" : "?";
      e.status =
          Status::UnknownTable("saved query " + name + " is a parameter query: run it as {call " +
                               name + "(" + markers + ")}");
    }
    if (e.status.ok() && e.text.kind == QueryText::Kind::kCrosstab) {
      e.status = Status::NotSupported("saved query " + name +
                                      ": crosstab queries (TRANSFORM ... PIVOT) are not "
                                      "supported by this driver");
    }
    if (e.status.ok()) {
      Status s = TranslateAccessSql(Utf16ToUtf8(e.text.body), &e.sqlite);
      if (!s.ok()) e.status = Status::NotSupported("saved query " + name + ": " + s.message());
    }
    entries_.push_back(std::move(e));
  }
}

const SavedQueries::Entry* SavedQueries::Find(std::u16string_view name) const {
  for (const Entry& e : entries_) {
    if (jet::SameName(e.name, name)) return &e;
  }
  return nullptr;
}

void SavedQueries::AddWithDependencies(const Entry& e, std::vector<const Entry*>* order,
                                       int depth) const {
  if (std::find(order->begin(), order->end(), &e) != order->end() || depth > kMaxDepth) return;
  for (std::string_view name : Names(e.sqlite)) {
    for (const Entry& other : entries_) {
      if (&other != &e && other.status.ok() && SameUtf8Name(name, other.name)) {
        AddWithDependencies(other, order, depth + 1);
      }
    }
  }
  if (std::find(order->begin(), order->end(), &e) == order->end()) order->push_back(&e);
}

std::string SavedQueries::Expand(std::string_view sqlite_sql) const {
  std::vector<const Entry*> order;
  if (entries_.empty()) return std::string(sqlite_sql);
  for (std::string_view name : Names(sqlite_sql)) {
    for (const Entry& e : entries_) {
      if (e.status.ok() && SameUtf8Name(name, e.name)) AddWithDependencies(e, &order, 0);
    }
  }
  if (order.empty()) return std::string(sqlite_sql);
  std::string ctes;
  for (const Entry* e : order) {
    if (!ctes.empty()) ctes += ", ";
    ctes += QuotedSqlName(Utf16ToUtf8(e->name)) + " AS (" + e->sqlite + ")";
  }
  // A statement with its own WITH keeps it, with these first.
  Token first = Next(sqlite_sql, 0);
  if (first.kind == AccessToken::kName && EqualsIgnoringAsciiCase(first.text, "WITH")) {
    Token second = Next(sqlite_sql, first.pos + first.len);
    size_t rest = first.pos + first.len;
    std::string lead = "WITH ";
    if (second.kind == AccessToken::kName && EqualsIgnoringAsciiCase(second.text, "RECURSIVE")) {
      rest = second.pos + second.len;
      lead = "WITH RECURSIVE ";
    }
    return lead + ctes + "," + std::string(sqlite_sql.substr(rest));
  }
  return "WITH " + ctes + " " + std::string(sqlite_sql);
}

Status SavedQueries::Call(std::string_view sql, bool* is_call, std::string* out) const {
  *is_call = false;
  Token brace = Next(sql, 0);
  if (brace.kind != AccessToken::kLeftBrace) return Status::OK();
  Token call = Next(sql, brace.pos + brace.len);
  if (call.kind != AccessToken::kName || !EqualsIgnoringAsciiCase(call.text, "call")) {
    return Status::OK();
  }
  *is_call = true;
  Token name = Next(sql, call.pos + call.len);
  const std::string_view query_name = TokenName(name.text, name.kind);
  if (query_name.empty()) return Status::SyntaxError("{call ...}: a query name expected");
  // The arguments: the text between top-level commas inside ( ).
  std::vector<std::string> args;
  Token t = Next(sql, name.pos + name.len);
  if (t.kind == AccessToken::kLeftParen) {
    int depth = 0;
    size_t start = t.pos + t.len;
    for (t = Next(sql, start);; t = Next(sql, t.pos + t.len)) {
      if (t.kind == AccessToken::kEnd) return Status::SyntaxError("incomplete SQL statement");
      if (t.kind == AccessToken::kLeftParen) ++depth;
      if ((t.kind == AccessToken::kComma && depth == 0) ||
          (t.kind == AccessToken::kRightParen && depth == 0)) {
        std::string_view piece = sql.substr(start, t.pos - start);
        while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) {
          piece.remove_prefix(1);
        }
        while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) {
          piece.remove_suffix(1);
        }
        std::string arg(piece);
        if (!arg.empty() || t.kind == AccessToken::kComma || !args.empty()) {
          args.push_back(std::move(arg));
        }
        start = t.pos + t.len;
        if (t.kind == AccessToken::kRightParen) break;
        continue;
      }
      if (t.kind == AccessToken::kRightParen) --depth;
    }
    t = Next(sql, t.pos + t.len);
  }
  if (t.kind != AccessToken::kRightBrace || !OnlyBlanksFollow(sql, t.pos + t.len)) {
    return Status::SyntaxError("{call ...}: '}' expected at the end of the call");
  }
  std::optional<std::u16string> wide = Utf8ToUtf16(query_name);
  const Entry* e = wide ? Find(*wide) : nullptr;
  if (e == nullptr) return Status::UnknownTable("no such query: " + std::string(query_name));
  if (e->status.code() == Status::Code::kReadOnly || e->text.action()) return e->status;
  if (e->text.body.empty()) return e->status;
  const std::vector<std::u16string>& params = e->text.parameters;
  const std::string display = Utf16ToUtf8(e->name);
  for (std::string& a : args) {
    if (Next(a, 0).kind == AccessToken::kEnd) {
      return Status::InvalidArgument("{call " + display + "}: an argument is empty");
    }
  }
  if (args.size() != params.size()) {
    return Status::InvalidArgument("saved query " + display + " takes " +
                                   std::to_string(params.size()) + " parameters, " +
                                   std::to_string(args.size()) + " given");
  }
  // The body with each reference to a parameter replaced by its argument.
  const std::string body = Utf16ToUtf8(e->text.body);
  std::string result;
  AccessToken kind;
  for (size_t pos = 0; pos < body.size();) {
    const size_t len = NextAccessToken(body, pos, &kind);
    if (len == 0) break;
    const std::string_view token = std::string_view(body).substr(pos, len);
    const std::string_view name_text = kind == AccessToken::kBracketed || kind == AccessToken::kName
                                           ? TokenName(token, kind)
                                           : std::string_view();
    size_t which = params.size();
    for (size_t i = 0; !name_text.empty() && i < params.size(); ++i) {
      if (SameUtf8Name(name_text, params[i])) which = i;
    }
    result += which < params.size() ? "(" + args[which] + ")" : std::string(token);
    pos += len;
  }
  *out = std::move(result);
  return Status::OK();
}

Status SavedQueries::Unavailable(std::u16string_view name) const {
  const Entry* e = Find(name);
  return e == nullptr ? Status::OK() : e->status;
}

}  // namespace herbal::driver::sql
