// The time budget of one fuzz input: the input runs under a CallControl
// whose deadline is kInputDeadlineMs, so our own loops and SQLite's stop at
// it; an input that still takes longer than kInputLimitMs is a finding, and
// the target aborts, naming the time, so that libFuzzer saves the input.
#ifndef HERBAL_FUZZ_FUZZ_BUDGET_H_
#define HERBAL_FUZZ_FUZZ_BUDGET_H_

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "common/call_control.h"

namespace herbal::fuzz {

inline constexpr int kInputDeadlineMs = 200;
inline constexpr int kInputLimitMs = 2000;

// Installs the deadline for one input, and checks on leaving that the input
// kept to its limit.
class InputBudget {
 public:
  InputBudget() : scope_(&control_), start_(std::chrono::steady_clock::now()) {
    control_.Begin(kInputDeadlineMs);
  }
  ~InputBudget() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start_)
                        .count();
    if (ms > kInputLimitMs) {
      std::fprintf(stderr, "fuzz: one input ran %lld ms, past its limit of %d ms\n",
                   static_cast<long long>(ms), kInputLimitMs);
      std::abort();
    }
  }
  InputBudget(const InputBudget&) = delete;
  InputBudget& operator=(const InputBudget&) = delete;

 private:
  CallControl control_;
  CallScope scope_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace herbal::fuzz

#endif  // HERBAL_FUZZ_FUZZ_BUDGET_H_
