// Millisecond timer, high-resolution counter and sleep, behind one injectable clock so that
// tests control time instead of sleeping.
#pragma once

#include <cstdint>

namespace zarvo::timing {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint32_t Milliseconds() = 0;       // timeGetTime: wraps at 2^32
  virtual uint64_t Counter() = 0;            // QueryPerformanceCounter
  virtual uint64_t CounterFrequency() = 0;   // QueryPerformanceFrequency
  virtual void Sleep(uint32_t ms) = 0;
};

// A clock for tests: time moves only when told to, and optionally by a step on every read
// of the millisecond timer (so that busy waits end). Sleep advances it.
class ManualClock : public Clock {
 public:
  explicit ManualClock(uint32_t startMs = 1000, uint32_t stepPerRead = 0) : nowUs_(uint64_t(startMs) * 1000), step_(stepPerRead) {}
  uint32_t Milliseconds() override;
  uint64_t Counter() override { return nowUs_; }
  uint64_t CounterFrequency() override { return 1000000; }
  void Sleep(uint32_t ms) override { Advance(ms); }
  void Advance(uint32_t ms) { nowUs_ += uint64_t(ms) * 1000; }
  void AdvanceMicroseconds(uint64_t us) { nowUs_ += us; }
  void SetStepPerRead(uint32_t ms) { step_ = ms; }
  uint32_t Now() const { return static_cast<uint32_t>(nowUs_ / 1000); }
  uint64_t Reads() const { return reads_; }

 private:
  uint64_t nowUs_;
  uint32_t step_;
  uint64_t reads_ = 0;
};

// The clock in use: the system clock unless a test installed another (null restores it).
Clock& CurrentClock();
void SetClock(Clock* clock);

inline uint32_t TimeGetTime() { return CurrentClock().Milliseconds(); }
inline uint64_t QueryPerformanceCounter() { return CurrentClock().Counter(); }
inline uint64_t QueryPerformanceFrequency() { return CurrentClock().CounterFrequency(); }
inline void Sleep(uint32_t ms) { CurrentClock().Sleep(ms); }

}  // namespace zarvo::timing
