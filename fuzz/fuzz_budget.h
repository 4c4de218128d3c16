// The time budget of one fuzz input: the input runs under a CallControl
// whose deadline is kInputDeadlineMs, so our own loops and SQLite's stop at
// it; an input that still takes more than kInputLimitMs of processor time
// is a finding, and the target aborts, naming the time, so that libFuzzer
// saves the input. Processor time, not the clock's: a loaded machine slows
// every input alike and is no finding.
#ifndef HERBAL_FUZZ_FUZZ_BUDGET_H_
#define HERBAL_FUZZ_FUZZ_BUDGET_H_

#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "common/call_control.h"

namespace herbal::fuzz {

inline constexpr int kInputDeadlineMs = 200;
inline constexpr int kInputLimitMs = 2000;

// The processor time the calling thread has used, in milliseconds.
inline long long ProcessorMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Installs the deadline for one input, and checks on leaving that the input
// kept to its limit.
class InputBudget {
 public:
  InputBudget() : scope_(&control_), start_ms_(ProcessorMs()) { control_.Begin(kInputDeadlineMs); }
  ~InputBudget() {
    const long long ms = ProcessorMs() - start_ms_;
    if (ms > kInputLimitMs) {
      std::fprintf(stderr,
                   "fuzz: one input took %lld ms of processor time, past its limit of %d ms\n", ms,
                   kInputLimitMs);
      std::abort();
    }
  }
  InputBudget(const InputBudget&) = delete;
  InputBudget& operator=(const InputBudget&) = delete;

 private:
  CallControl control_;
  CallScope scope_;
  long long start_ms_;
};

}  // namespace herbal::fuzz

#endif  // HERBAL_FUZZ_FUZZ_BUDGET_H_
