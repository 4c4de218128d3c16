#include "common/call_control.h"

namespace herbal {
namespace {

thread_local CallControl* current_control = nullptr;
thread_local unsigned calls_since_clock = 0;

// How many ShouldStopCall() answers come from the flags alone between two
// looks at the clock.
constexpr unsigned kClockEvery = 256;

}  // namespace

void CallControl::Begin(int64_t timeout_ms) {
  cancelled_.store(false, std::memory_order_relaxed);
  reason_.store(static_cast<int>(Reason::kNone));
  has_deadline_ = timeout_ms > 0;
  if (has_deadline_) deadline_ = Clock::now() + std::chrono::milliseconds(timeout_ms);
}

bool CallControl::Expired() {
  if (reason_.load(std::memory_order_relaxed) != static_cast<int>(Reason::kNone)) return true;
  if (cancelled_.load(std::memory_order_relaxed)) {
    reason_.store(static_cast<int>(Reason::kCancel));
    return true;
  }
  if (has_deadline_ && Clock::now() >= deadline_) {
    reason_.store(static_cast<int>(Reason::kTimeout));
    return true;
  }
  return false;
}

CallScope::CallScope(CallControl* control) : previous_(current_control) {
  current_control = control;
  calls_since_clock = 0;
}

CallScope::~CallScope() { current_control = previous_; }

bool ShouldStopCall() {
  CallControl* control = current_control;
  if (control == nullptr) return false;
  if (control->StopReason() != CallControl::Reason::kNone) return true;
  if (++calls_since_clock < kClockEvery) return false;
  calls_since_clock = 0;
  return control->Expired();
}

CallControl* CurrentCallControl() { return current_control; }

}  // namespace herbal
