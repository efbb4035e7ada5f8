/*
 * Supplies the process-wide clock: a default built on std::chrono::steady_clock, and a pointer
 * that a test can swap for a ManualClock. Every time query and sleep goes through CurrentClock, so
 * one SetClock call redirects all of them.
 */
#include "platform/timing/clock.h"

#include <chrono>
#include <thread>

namespace zarvo::timing {
namespace {

class SystemClock : public Clock {
 public:
  uint32_t Milliseconds() override {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Truncating the millisecond count to 32 bits makes it wrap after 2^32 ms, about 49.7 days.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  }
  uint64_t Counter() override {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Counter is in nanoseconds, which is why CounterFrequency reports 10^9 ticks per second.
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
  }
  uint64_t CounterFrequency() override { return 1000000000ULL; }
  void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

SystemClock g_systemClock;
Clock* g_clock = &g_systemClock;

}  // namespace

// Returns the time from before the step, so with start 1000 and step 5 the reads give 1000, 1005,
// 1010.
uint32_t ManualClock::Milliseconds() {
  ++reads_;
  uint32_t now = Now();
  Advance(step_);
  return now;
}

Clock& CurrentClock() { return *g_clock; }
// A null pointer falls back to the built-in system clock, so g_clock never holds null.
void SetClock(Clock* clock) { g_clock = clock ? clock : &g_systemClock; }

}  // namespace zarvo::timing
