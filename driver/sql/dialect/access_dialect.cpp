#include "driver/sql/dialect/access_dialect.h"

#include <algorithm>
#include <vector>

#include "common/unicode.h"
#include "driver/sql/dialect/parser.h"
#include "driver/sql/dialect/sqlite_writer.h"
#include "driver/sql/dialect/syntax_tree.h"
#include "driver/sql/dialect/typer.h"

namespace herbal::driver::sql {
namespace {

// TOP and ALL/ANY/SOME repeat parts of a statement, and nested ones repeat
// the repeats: the translation may grow to 64 times the statement, or 1 MB.
constexpr size_t kMinBudget = size_t{1} << 20;
constexpr size_t kBudgetPerInputByte = 64;

}  // namespace

herbal::Status TranslateAccessSql(std::string_view access_sql_utf8, const Catalog* catalog,
                                  AccessTranslation* translation,
                                  const std::vector<PivotValue>* pivot_values) {
  size_t bad = 0;
  if (!Utf8ToUtf16(access_sql_utf8, &bad)) {
    return Status::InvalidArgument("the SQL text is not valid UTF-8 (byte " +
                                   std::to_string(bad + 1) + ")");
  }
  std::vector<syntax::Statement> statements;
  HERBAL_RETURN_IF_ERROR(ParseAccessSql(access_sql_utf8, &statements));
  const size_t budget = std::max(kMinBudget, kBudgetPerInputByte * access_sql_utf8.size());
  AccessTranslation result;
  for (size_t i = 0; i < statements.size(); ++i) {
    if (i) result.sql += "; ";
    ResolveStatement(catalog, &statements[i]);
    TypeStatement(&statements[i]);
    HERBAL_RETURN_IF_ERROR(
        WriteSqlite(statements[i], budget, pivot_values, &result.sql, &result.pivot_query));
    result.statement_offsets.push_back(statements[i].offset);
  }
  const syntax::Statement& first = statements[0];
  if (first.select && !first.select->cores.empty()) {
    for (const syntax::SelectItem& item : first.select->cores[0].items) {
      if (item.expr->kind == syntax::ExprKind::kStar) break;
      result.column_types.push_back(item.expr->type);
    }
  }
  *translation = std::move(result);
  return Status::OK();
}

herbal::Status TranslateAccessSql(std::string_view access_sql_utf8, std::string* sqlite_sql_utf8) {
  AccessTranslation translation;
  HERBAL_RETURN_IF_ERROR(TranslateAccessSql(access_sql_utf8, nullptr, &translation));
  *sqlite_sql_utf8 = std::move(translation.sql);
  return Status::OK();
}

}  // namespace herbal::driver::sql
