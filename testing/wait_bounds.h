// How much longer a test may let a bound on waiting be in the sanitizers'
// build, which runs several times slower: there a bound is five times as
// long, which still tells a call that stops within it from one that runs to
// its end.
#ifndef HERBAL_TESTING_WAIT_BOUNDS_H_
#define HERBAL_TESTING_WAIT_BOUNDS_H_

namespace herbal::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr double kWaitSlack = 5;
#else
inline constexpr double kWaitSlack = 1;
#endif

}  // namespace herbal::testing

#endif  // HERBAL_TESTING_WAIT_BOUNDS_H_
