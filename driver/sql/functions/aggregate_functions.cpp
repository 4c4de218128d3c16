// Access's aggregates First, Last, StDev, StDevP, Var and VarP.
#include <climits>
#include <cmath>
#include <cstdint>

#include "driver/sql/functions/function_support.h"

namespace herbal::driver::sql::internal {
namespace {

// ---- First and Last: the value of the first or last row, Null included ----

// SQLite zero-fills the aggregate's state on the first row.
struct KeptValue {
  bool seen;
  sqlite3_value* value;  // owned copy
};

KeptValue* State(sqlite3_context* ctx, bool create) {
  return static_cast<KeptValue*>(sqlite3_aggregate_context(ctx, create ? sizeof(KeptValue) : 0));
}

bool Keep(sqlite3_context* ctx, KeptValue* state, sqlite3_value* v) {
  sqlite3_value* copy = sqlite3_value_dup(v);
  if (copy == nullptr) {
    sqlite3_result_error_nomem(ctx);
    return false;
  }
  sqlite3_value_free(state->value);
  state->value = copy;
  state->seen = true;
  return true;
}

void FirstStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
  KeptValue* state = State(ctx, true);
  if (state == nullptr) return sqlite3_result_error_nomem(ctx);
  if (!state->seen) Keep(ctx, state, argv[0]);
}

void LastStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
  KeptValue* state = State(ctx, true);
  if (state == nullptr) return sqlite3_result_error_nomem(ctx);
  Keep(ctx, state, argv[0]);
}

// Also runs when a statement stops early, so the copy is always freed.
void KeptFinal(sqlite3_context* ctx) {
  KeptValue* state = State(ctx, false);
  if (state == nullptr || state->value == nullptr) return sqlite3_result_null(ctx);
  sqlite3_result_value(ctx, state->value);
  sqlite3_value_free(state->value);
  state->value = nullptr;
}

// ---- StDev, StDevP, Var, VarP ----

// Welford's running mean and sum of squared deviations, over the values
// divided by 2^exponent, a power of two at least as large as every value
// seen: the scaled values lie in [-1, 1], so neither the deviations nor
// their squares overflow however large the values are, and the scaling is
// exact.
struct Spread {
  int64_t count;
  bool scaled;
  int exponent;
  double mean;
  double m2;
};

Spread* SpreadState(sqlite3_context* ctx, bool create) {
  return static_cast<Spread*>(sqlite3_aggregate_context(ctx, create ? sizeof(Spread) : 0));
}

void SpreadStep(sqlite3_context* ctx, std::string_view fn, sqlite3_value* v) {
  if (IsNull(v)) return;
  Number n;
  if (!NumberArg(ctx, fn, v, &n)) return;
  const double x = n.AsDouble();
  if (!std::isfinite(x)) return Fail(ctx, fn, "overflow: the value is not a finite number");
  Spread* s = SpreadState(ctx, true);
  if (s == nullptr) return sqlite3_result_error_nomem(ctx);
  if (x != 0) {
    int e;
    std::frexp(x, &e);  // |x| < 2^e
    if (!s->scaled || e > s->exponent) {
      if (s->scaled) {
        s->mean = std::ldexp(s->mean, s->exponent - e);
        s->m2 = std::ldexp(s->m2, 2 * (s->exponent - e));
      }
      s->exponent = e;
      s->scaled = true;
    }
  }
  const double y = std::ldexp(x, -s->exponent);
  ++s->count;
  const double delta = y - s->mean;
  s->mean += delta / static_cast<double>(s->count);
  s->m2 += delta * (y - s->mean);
}

// `sample`: divide by n - 1 (StDev, Var), else by n (StDevP, VarP).
void SpreadFinal(sqlite3_context* ctx, std::string_view fn, bool sample, bool root) {
  const Spread* s = SpreadState(ctx, false);
  const int64_t count = s == nullptr ? 0 : s->count;
  if (count < (sample ? 2 : 1)) return sqlite3_result_null(ctx);
  const double variance = s->m2 / static_cast<double>(sample ? count - 1 : count);
  const double result =
      root ? std::ldexp(std::sqrt(variance), s->exponent) : std::ldexp(variance, 2 * s->exponent);
  if (!std::isfinite(result))
    return Fail(ctx, fn, "overflow: the result is too large for a Double");
  sqlite3_result_double(ctx, result);
}

void StDevStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
  SpreadStep(ctx, "StDev", argv[0]);
}
void StDevPStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
  SpreadStep(ctx, "StDevP", argv[0]);
}
void VarStep(sqlite3_context* ctx, int, sqlite3_value** argv) { SpreadStep(ctx, "Var", argv[0]); }
void VarPStep(sqlite3_context* ctx, int, sqlite3_value** argv) { SpreadStep(ctx, "VarP", argv[0]); }

void StDevFinal(sqlite3_context* ctx) { SpreadFinal(ctx, "StDev", true, true); }
void StDevPFinal(sqlite3_context* ctx) { SpreadFinal(ctx, "StDevP", false, true); }
void VarFinal(sqlite3_context* ctx) { SpreadFinal(ctx, "Var", true, false); }
void VarPFinal(sqlite3_context* ctx) { SpreadFinal(ctx, "VarP", false, false); }

// First and Last depend on the order rows arrive in, so they are not
// deterministic.
constexpr AggregateDef kAggregates[] = {
    {"first", false, FirstStep, KeptFinal}, {"last", false, LastStep, KeptFinal},
    {"stdev", true, StDevStep, StDevFinal}, {"stdevp", true, StDevPStep, StDevPFinal},
    {"var", true, VarStep, VarFinal},       {"varp", true, VarPStep, VarPFinal},
};

}  // namespace

std::span<const AggregateDef> AggregateFunctions() { return kAggregates; }

}  // namespace herbal::driver::sql::internal
