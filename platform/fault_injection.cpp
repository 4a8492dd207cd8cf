/*
 * Lets a test make a chosen platform call fail, and counts calls. PlatformFailCall arms a counter
 * by name; an entry point then passes its id to __platformFails, which counts the call and runs
 * the counter down to the failing one. Names and counters share one index.
 */
#include <atomic>
#include <cstring>

#include "platform/platform_internal.h"

namespace {

constexpr const char* kCallNames[kPlatformCallCount] = {
#define PLATFORM_CALL(name) #name,
#include "platform/platform_calls.def"
#undef PLATFORM_CALL
};

struct CallCounter {
  std::atomic<int> failIn{0};
  std::atomic<unsigned> calls{0};
};
CallCounter counters[kPlatformCallCount];

int callOf(const char* name) {
  if (name == nullptr) return -1;
  for (int i = 0; i < kPlatformCallCount; ++i) {
    if (std::strcmp(kCallNames[i], name) == 0) return i;
  }
  return -1;
}

}  // namespace

bool __platformFails(PlatformCallId call) {
  CallCounter& counter = counters[call];
  counter.calls.fetch_add(1, std::memory_order_relaxed);
  int armed = counter.failIn.load();
  while (armed > 0) {
    // Armed with 2, the first call takes 2 to 1 and passes, the second takes 1 to 0 and fails. A
    // lost exchange reloads armed and retries.
    if (counter.failIn.compare_exchange_weak(armed, armed - 1)) return armed == 1;
  }
  return false;
}

extern "C" {

int PlatformFailCall(const char* function, int nth) {
  const int call = callOf(function);
  if (call < 0 || nth < 0) return 0;
  counters[call].failIn.store(nth);
  return 1;
}

void PlatformClearFaults(void) {
  for (CallCounter& counter : counters) counter.failIn.store(0);
}

unsigned PlatformCallCount(const char* function) {
  const int call = callOf(function);
  return call < 0 ? 0 : counters[call].calls.load();
}
}
