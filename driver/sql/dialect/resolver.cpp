#include "driver/sql/dialect/resolver.h"

#include <deque>
#include <string_view>

#include "common/ascii.h"
#include "jet/names.h"

namespace herbal::driver::sql {
namespace {

using syntax::Expr;
using syntax::ExprKind;
using syntax::Select;
using syntax::SelectCore;
using syntax::TableRef;
using syntax::ValueType;

// The type a PARAMETERS declaration gives ("Long", "Text (255)", "DateTime").
ValueType DeclaredType(const std::string& type) {
  const std::string t = AsciiUppercased(type.substr(0, type.find(' ')));
  if (t == "TEXT" || t == "CHAR" || t == "VARCHAR" || t == "MEMO" || t == "LONGTEXT") {
    return ValueType::kText;
  }
  if (t == "DATETIME" || t == "DATE" || t == "TIME") return ValueType::kDate;
  if (t == "CURRENCY" || t == "MONEY") return ValueType::kCurrency;
  if (t == "BIT" || t == "YESNO" || t == "LOGICAL") return ValueType::kBoolean;
  if (t == "BINARY" || t == "LONGBINARY" || t == "GUID" || t == "VALUE") return ValueType::kUnknown;
  return ValueType::kNumber;  // Byte, Short, Long, Single, Double, IEEEDouble, Decimal ...
}

// Whether a bare name could be written so: letters, digits, _ and $.
bool IsBareName(std::string_view name) {
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                    u == '_' || u == '$' || u >= 0x80;
    if (!ok) return false;
  }
  return !name.empty();
}

// What one member of FROM makes visible: its name (alias or table) and,
// where known, its columns.
struct Entry {
  std::string name;
  const Catalog::Table* table = nullptr;  // null: its columns are not known
};

struct Scope {
  const Scope* parent = nullptr;
  std::vector<Entry> entries;
  std::vector<std::string> aliases;  // of the select list
};

class Resolver {
 public:
  Resolver(const Catalog* catalog, syntax::Statement* s) : catalog_(catalog), statement_(s) {
    for (const syntax::Parameter& p : s->parameters) declared_.push_back(&p);
  }

  void Run() {
    syntax::Statement& s = *statement_;
    if (s.select) {
      ResolveSelect(s.select.get(), nullptr, s.crosstab.get());
    }
    const int named = static_cast<int>(declared_.size() + prompts_.size());
    if (named > 0) {
      s.number_parameters = true;
      for (Expr* bare : bare_) bare->number += named;
    }
  }

 private:
  const Catalog::Table* FindTable(const std::string& name) const {
    if (catalog_ == nullptr) return nullptr;
    for (const Catalog::Table& t : catalog_->tables) {
      if (jet::SameName(t.name, name)) return &t;
    }
    return nullptr;
  }

  void AddRefs(std::vector<syntax::TableRefPtr>* refs, const Scope* outer,
               const std::vector<std::string>& ctes, Scope* scope) {
    for (syntax::TableRefPtr& r : *refs) {
      switch (r->kind) {
        case TableRef::Kind::kTable: {
          Entry e;
          bool cte = false;
          if (r->parts.size() == 1) {
            for (const std::string& c : ctes) cte = cte || jet::SameName(c, r->parts[0]);
          }
          if (!cte) {
            const Catalog::Table* t = FindTable(r->parts.back());
            if (t != nullptr) {
              r->parts.back() = t->name;
              if (t->columns_known) e.table = t;
            }
          }
          e.name = r->alias.empty() ? r->parts.back() : r->alias;
          scope->entries.push_back(std::move(e));
          break;
        }
        case TableRef::Kind::kSubquery: {
          ResolveSelect(r->select.get(), outer, nullptr);
          scope->entries.push_back({r->alias, Derived(*r->select)});
          break;
        }
        case TableRef::Kind::kFunction:
          for (auto& a : r->args) ResolveExpr(a.get(), scope);
          scope->entries.push_back({r->alias.empty() ? r->parts.back() : r->alias, nullptr});
          break;
        case TableRef::Kind::kGroup:
          AddRefs(&r->members, outer, ctes, scope);
          break;
      }
    }
  }

  // The columns a subquery of FROM gives, as a table the scope can see.
  const Catalog::Table* Derived(const Select& s) {
    if (s.cores.empty() || s.cores[0].values) return nullptr;
    Catalog::Table t;
    for (const syntax::SelectItem& item : s.cores[0].items) {
      if (item.expr->kind == ExprKind::kStar) return nullptr;
      std::string name = item.alias;
      if (name.empty() && item.expr->kind == ExprKind::kColumn) name = item.expr->parts.back();
      t.columns.push_back({name, item.expr->type});
    }
    derived_.push_back(std::move(t));
    return &derived_.back();
  }

  void ResolveOns(std::vector<syntax::TableRefPtr>* refs, Scope* scope) {
    for (syntax::TableRefPtr& r : *refs) {
      if (r->kind == TableRef::Kind::kGroup) ResolveOns(&r->members, scope);
      if (r->on) ResolveExpr(r->on.get(), scope);
    }
  }

  void ResolveSelect(Select* s, const Scope* outer, syntax::Crosstab* crosstab) {
    std::vector<std::string> ctes = ctes_;
    for (syntax::CommonTable& cte : s->with) {
      ctes_.push_back(cte.name);
      ResolveSelect(cte.select.get(), outer, nullptr);
    }
    for (size_t i = 0; i < s->cores.size(); ++i) {
      SelectCore& c = s->cores[i];
      Scope scope;
      scope.parent = outer;
      for (auto& row : c.rows) {
        for (auto& v : row) ResolveExpr(v.get(), &scope);
      }
      AddRefs(&c.from, outer, ctes_, &scope);
      ResolveOns(&c.from, &scope);
      for (syntax::SelectItem& item : c.items) {
        if (!item.alias.empty()) scope.aliases.push_back(item.alias);
      }
      for (syntax::SelectItem& item : c.items) ResolveExpr(item.expr.get(), &scope);
      if (c.where) ResolveExpr(c.where.get(), &scope);
      for (auto& g : c.group) ResolveExpr(g.get(), &scope);
      if (c.having) ResolveExpr(c.having.get(), &scope);
      for (auto& w : c.windows) ResolveWindow(&w.window, &scope);
      for (syntax::OrderTerm& t : c.order) ResolveExpr(t.expr.get(), &scope);
      if (i == 0) {
        for (syntax::OrderTerm& t : s->order) ResolveExpr(t.expr.get(), &scope);
        if (crosstab) {
          ResolveExpr(crosstab->value.get(), &scope);
          ResolveExpr(crosstab->pivot.get(), &scope);
          for (auto& v : crosstab->pivot_values) ResolveExpr(v.get(), &scope);
        }
      }
    }
    if (s->limit) ResolveExpr(s->limit.get(), outer);
    if (s->offset_expr) ResolveExpr(s->offset_expr.get(), outer);
    ctes_ = std::move(ctes);
  }

  void ResolveWindow(syntax::Window* w, const Scope* scope) {
    for (auto& p : w->partition) ResolveExpr(p.get(), scope);
    for (auto& t : w->order) ResolveExpr(t.expr.get(), scope);
    if (w->start) ResolveExpr(w->start.get(), scope);
    if (w->end) ResolveExpr(w->end.get(), scope);
  }

  void ResolveExpr(Expr* e, const Scope* scope) {
    for (auto& a : e->args) ResolveExpr(a.get(), scope);
    if (e->filter) ResolveExpr(e->filter.get(), scope);
    if (e->window) ResolveWindow(e->window.get(), scope);
    if (e->select) ResolveSelect(e->select.get(), scope, nullptr);
    if (e->kind == ExprKind::kParameter && e->text.empty()) bare_.push_back(e);
    if (e->kind == ExprKind::kColumn) ResolveColumn(e, scope);
    if (e->kind == ExprKind::kStar && !e->parts.empty()) {
      for (const Scope* s = scope; s != nullptr; s = s->parent) {
        for (const Entry& entry : s->entries) {
          if (jet::SameName(entry.name, e->parts.back())) {
            e->parts.back() = entry.name;
            return;
          }
        }
      }
    }
  }

  void ResolveColumn(Expr* e, const Scope* scope) {
    const std::string& name = e->parts.back();
    bool unknown_columns = false;
    for (const Scope* s = scope; s != nullptr; s = s->parent) {
      for (const Entry& entry : s->entries) {
        if (e->parts.size() == 2) {
          if (!jet::SameName(entry.name, e->parts[0])) continue;
          e->parts[0] = entry.name;
        } else if (e->parts.size() > 2) {
          return;
        }
        if (entry.table == nullptr) {
          unknown_columns = true;
          if (e->parts.size() == 2) return;
          continue;
        }
        for (const Catalog::Column& c : entry.table->columns) {
          if (!c.name.empty() && jet::SameName(c.name, name)) {
            e->parts.back() = c.name;
            e->type = c.type;
            return;
          }
        }
        if (e->parts.size() == 2) return;
      }
      if (e->parts.size() == 1) {
        for (const std::string& alias : s->aliases) {
          if (jet::SameName(alias, name)) return;
        }
      }
    }
    if (e->parts.size() != 1) return;
    for (size_t i = 0; i < declared_.size(); ++i) {
      if (jet::SameName(declared_[i]->name, name)) {
        MakeParameter(e, static_cast<int>(i) + 1, DeclaredType(declared_[i]->type));
        return;
      }
    }
    if (unknown_columns || IsBareName(name)) return;
    for (size_t i = 0; i < prompts_.size(); ++i) {
      if (jet::SameName(prompts_[i], name)) {
        MakeParameter(e, static_cast<int>(declared_.size() + i) + 1, ValueType::kUnknown);
        return;
      }
    }
    prompts_.push_back(name);
    MakeParameter(e, static_cast<int>(declared_.size() + prompts_.size()), ValueType::kUnknown);
  }

  static void MakeParameter(Expr* e, int number, ValueType type) {
    e->kind = ExprKind::kParameter;
    e->parts.clear();
    e->text.clear();
    e->number = number;
    e->type = type;
    e->op = "named";  // not a bare ?: its number stays
  }

  const Catalog* catalog_;
  syntax::Statement* statement_;
  std::vector<const syntax::Parameter*> declared_;
  std::vector<std::string> prompts_;
  std::vector<Expr*> bare_;
  std::vector<std::string> ctes_;
  std::deque<Catalog::Table> derived_;
};

}  // namespace

void ResolveStatement(const Catalog* catalog, syntax::Statement* statement) {
  Resolver(catalog, statement).Run();
}

}  // namespace herbal::driver::sql
