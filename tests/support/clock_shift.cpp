// Preloaded (LD_PRELOAD) into a zpserver process by the tests to give it
// the clock of a machine that is off: every reading of the wall clock -
// time(), gettimeofday(), clock_gettime() of the real-time clocks, hence
// std::time, std::chrono::system_clock and CBSDateTime::now - is moved by
// ZP_TEST_CLOCK_SHIFT seconds (negative for a clock that lags). The
// monotonic clocks are left alone. Whatever zpserver would take from its
// own machine's clock, it takes from this one.
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

namespace {

long shift() {
  static const long seconds = [] {
    const char* v = std::getenv("ZP_TEST_CLOCK_SHIFT");
    return v ? std::strtol(v, nullptr, 10) : 0L;
  }();
  return seconds;
}

// The kernel's clock itself, past any other definition of these functions.
int kernelClock(clockid_t id, timespec* ts) { return static_cast<int>(::syscall(SYS_clock_gettime, id, ts)); }

bool wallClock(clockid_t id) {
  return id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE || id == CLOCK_TAI || id == CLOCK_REALTIME_ALARM;
}

}  // namespace

extern "C" {

int clock_gettime(clockid_t id, timespec* ts) noexcept {
  const int r = kernelClock(id, ts);
  if (r == 0 && wallClock(id)) ts->tv_sec += shift();
  return r;
}

time_t time(time_t* out) noexcept {
  timespec ts{};
  kernelClock(CLOCK_REALTIME, &ts);
  const time_t t = ts.tv_sec + shift();
  if (out) *out = t;
  return t;
}

int gettimeofday(timeval* tv, void*) noexcept {
  timespec ts{};
  const int r = kernelClock(CLOCK_REALTIME, &ts);
  if (r == 0) {
    tv->tv_sec = ts.tv_sec + shift();
    tv->tv_usec = ts.tv_nsec / 1000;
  }
  return r;
}

}  // extern "C"
