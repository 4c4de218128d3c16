// How long work learns that it must stop: a call's deadline, and a cancel
// asked for by another thread.
//
// A CallControl belongs to whoever starts calls (an ODBC statement, say). The
// thread that runs a call installs it with CallScope for the call's length;
// code deep inside the call (SQL functions, the translation, the reading of
// a file) asks ShouldStopCall() in its long loops and, when it answers true,
// gives up with an error as soon as it cleanly can. The caller then asks
// StopReason() which of the two it was.
//
// Threading: Cancel() and StopReason() may be called from any thread at any
// time; everything else from the thread that runs the call.
#ifndef HERBAL_COMMON_CALL_CONTROL_H_
#define HERBAL_COMMON_CALL_CONTROL_H_

#include <atomic>
#include <chrono>
#include <cstdint>

namespace herbal {

class CallControl {
 public:
  enum class Reason { kNone, kTimeout, kCancel };

  // Starts a call that may run `timeout_ms` milliseconds (0: no limit) and
  // forgets a cancel or a timeout of an earlier call.
  void Begin(int64_t timeout_ms);
  // Asks the running call, if any, to stop. A cancel that comes while no
  // call runs is forgotten at the next Begin.
  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  // Whether the call should stop now: it was cancelled, or its deadline has
  // passed. Once true it stays true until the next Begin.
  bool Expired();
  // Why the call stopped, or kNone while it may go on.
  Reason StopReason() const { return static_cast<Reason>(reason_.load()); }

 private:
  using Clock = std::chrono::steady_clock;
  std::atomic<bool> cancelled_{false};
  std::atomic<int> reason_{0};
  bool has_deadline_ = false;
  Clock::time_point deadline_;
};

// Installs `control` as the control of the calling thread's current call,
// and restores the previous one when it ends. nullptr installs none.
class CallScope {
 public:
  explicit CallScope(CallControl* control);
  ~CallScope();
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

 private:
  CallControl* previous_;
};

// Whether the call running on this thread should stop (false when no control
// is installed). Cheap enough for every turn of a loop: it looks at the
// clock only once every few hundred calls.
bool ShouldStopCall();

// The control installed on this thread, or nullptr.
CallControl* CurrentCallControl();

// The message of a call stopped by ShouldStopCall(), for errors raised where
// only text can be passed on.
inline constexpr const char* kCallStoppedMessage = "the call was stopped";

}  // namespace herbal

#endif  // HERBAL_COMMON_CALL_CONTROL_H_
