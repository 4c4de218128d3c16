// Feeds the input, read as UTF-16LE, to the query engine as SQL text: the
// Access dialect's translation, SQLite's compiler and, when it compiles, a
// run with every parameter bound to "1", against the database
// HERBAL_FUZZ_SQL_DB (opened with the password HERBAL_FUZZ_SQL_PWD, if set).
// Each input runs under the fuzz budget (fuzz_budget.h), the translation
// included, with 16 MB of result: a statement that never ends is stopped at
// the deadline, and an input that takes longer than its limit is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/unicode.h"
#include "driver/sql/engine/engine.h"
#include "fuzz/fuzz_budget.h"

using herbal::driver::sql::Engine;
using herbal::driver::sql::Parameter;

namespace {

Engine* OpenEngine() {
  const char* path = std::getenv("HERBAL_FUZZ_SQL_DB");
  if (path == nullptr) {
    std::fprintf(stderr, "fuzz_sql: set HERBAL_FUZZ_SQL_DB to an Access file to run against\n");
    std::exit(1);
  }
  herbal::driver::OpenOptions options;
  options.path = path;
  if (const char* password = std::getenv("HERBAL_FUZZ_SQL_PWD")) {
    options.password = herbal::Utf8ToUtf16(password).value_or(u"");
  }
  std::unique_ptr<Engine> engine;
  herbal::Status s = Engine::Open(options, &engine);
  if (!s.ok()) {
    std::fprintf(stderr, "fuzz_sql: %s\n", s.ToString().c_str());
    std::exit(1);
  }
  return engine.release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Engine* engine = OpenEngine();
  if (engine == nullptr) return 0;
  herbal::fuzz::InputBudget budget;
  std::u16string sql;
  for (size_t i = 0; i + 1 < size; i += 2) {
    sql.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  std::unique_ptr<herbal::driver::sql::PreparedStatement> prepared;
  if (!engine->Prepare(sql, &prepared).ok()) return 0;
  std::vector<Parameter> params(prepared->parameter_count(), Parameter::Text(u"1"));
  herbal::driver::sql::ExecuteLimits limits;
  limits.max_result_bytes = 16 << 20;
  std::unique_ptr<herbal::driver::ResultSet> result;
  (void)prepared->Execute(params, limits, &result);
  return 0;
}
