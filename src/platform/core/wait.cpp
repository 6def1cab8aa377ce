// The one idle wait and the service point every platform call passes.
//
// The idle wait polls every registered source with a timeout of at most a
// second, cut short by the earliest wake-up request; under the test
// platform it moves the test clock instead of sleeping. The service point
// runs the simulated PC's hook and acts on signals that arrived.
#include "platform/wait.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "platform/internal.h"
#include "platform/pc.h"
#include "platform/program_exit.h"

namespace platform {

namespace {

constexpr uint32_t kLongestSleepMs = 1000;
constexpr size_t kMostWakeRequests = 256;

struct RegisteredSource {
  int id = 0;
  WaitSource source;
};

std::vector<RegisteredSource> Sources;
int LastSourceId = 0;  // never reset: ids are not used twice

// Interrupts handled so far, and as many as the last idle wait had seen
// when it returned: one handled since then (a byte taken into a ring after
// the program last looked) ends the next wait at once.
uint64_t InterruptsHandled = 0;
uint64_t InterruptsSeenByWait = 0;
std::set<uint64_t> WakeRequests;
ServiceHook Hook = nullptr;
bool HookRunning = false;
SignalAction HangUpAction = nullptr;
SignalAction StopAction = nullptr;
bool ActingOnSignal = false;
int StopHolds = 0;  // HoldStopSignals calls not yet released

// Sets a flag for the length of a scope, also when the scope is left by
// ProgramEnded under the test platform.
struct FlagScope {
  explicit FlagScope(bool& flag) : flag(flag) { flag = true; }
  ~FlagScope() { flag = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;
  bool& flag;
};

RegisteredSource* FindSource(int id) {
  for (RegisteredSource& registered : Sources) {
    if (registered.id == id) return &registered;
  }
  return nullptr;
}

uint64_t EarliestWake() { return WakeRequests.empty() ? UINT64_MAX : *WakeRequests.begin(); }

void DropWakesReached(uint64_t now) {
  WakeRequests.erase(WakeRequests.begin(), WakeRequests.upper_bound(now));
}

// Polls every source with a timeout of `timeoutUs` and gives the ids of
// those ready.
std::vector<int> PollSources(uint64_t timeoutUs) {
  std::vector<pollfd> descriptors;
  descriptors.reserve(Sources.size());
  for (const RegisteredSource& registered : Sources) {
    descriptors.push_back(pollfd{registered.source.fd, registered.source.events, 0});
  }
  std::vector<int> ready;
  const timespec timeout{static_cast<time_t>(timeoutUs / 1'000'000), static_cast<long>(timeoutUs % 1'000'000) * 1000};
  const int count = ppoll(descriptors.data(), descriptors.size(), &timeout, nullptr);
  if (count <= 0) return ready;  // timeout, or a signal (acted on in ServicePoint)
  for (size_t i = 0; i < descriptors.size(); ++i) {
    if (descriptors[i].fd >= 0 && descriptors[i].revents != 0) ready.push_back(Sources[i].id);
  }
  return ready;
}

// Runs the callbacks of the sources still registered; a callback may have
// removed or changed the others.
void RunReady(const std::vector<int>& ready) {
  for (int id : ready) {
    const RegisteredSource* registered = FindSource(id);
    if (registered != nullptr && registered->source.ready != nullptr) {
      registered->source.ready(registered->source.context);
    }
  }
}

void TestIdleWait(uint32_t ms) {
  std::vector<int> ready = PollSources(0);
  if (ready.empty()) {
    const uint64_t now = internal::TestClockMs();
    uint64_t until = now + std::min(ms, kLongestSleepMs);
    until = std::min({until, EarliestWake(), internal::NextTestEventMs()});
    internal::AdvanceTestClock(until > now ? until - now : 0);
    ready = PollSources(0);
  }
  DropWakesReached(internal::TestClockMs());
  RunReady(ready);
}

void HostIdleWait(uint32_t us) {
  const uint64_t now = MonotonicMs();
  uint64_t timeoutUs = std::min<uint64_t>(us, kLongestSleepMs * 1000);
  const uint64_t wake = EarliestWake();
  if (wake != UINT64_MAX) timeoutUs = wake > now ? std::min(timeoutUs, (wake - now) * 1000) : 0;
  const std::vector<int> ready = PollSources(timeoutUs);
  DropWakesReached(MonotonicMs());
  RunReady(ready);
}

void ActOnSignals() {
  if (!internal::SignalPending() || ActingOnSignal || internal::EndingProgram()) return;
  if (StopHolds > 0) return;
  if (!InterruptsAllowed()) return;
  FlagScope acting(ActingOnSignal);
  if (internal::TakeHangUpSignal()) {
    if (HangUpAction == nullptr) EndProgram(0);
    HangUpAction();
  }
  if (internal::TakeStopSignal()) {
    if (StopAction == nullptr) EndProgram(0);
    StopAction();
  }
}

}  // namespace

void IdleWait(uint32_t ms) { IdleWaitUs(std::min(ms, kLongestSleepMs) * 1000); }

void IdleWaitUs(uint32_t us) {
  internal::FlushOutput();
  if (InterruptsHandled == InterruptsSeenByWait) {
    if (internal::TestMode()) {
      TestIdleWait(us / 1000);
    } else {
      HostIdleWait(us);
    }
  }
  ServicePoint();
  InterruptsSeenByWait = InterruptsHandled;
}

void ServicePoint() {
  if (Hook != nullptr && !HookRunning) {
    FlagScope running(HookRunning);
    Hook();
  }
  ActOnSignals();
}

int AddWaitSource(const WaitSource& source) {
  Sources.push_back(RegisteredSource{++LastSourceId, source});
  return LastSourceId;
}

void UpdateWaitSource(int id, const WaitSource& source) {
  RegisteredSource* registered = FindSource(id);
  if (registered != nullptr) registered->source = source;
}

void RemoveWaitSource(int id) {
  std::erase_if(Sources, [id](const RegisteredSource& registered) { return registered.id == id; });
}

void WakeBy(uint64_t monotonicMs) {
  WakeRequests.insert(monotonicMs);
  // Only the earliest requests matter; a dropped late one costs at most the
  // one-second bound of a sleep.
  if (WakeRequests.size() > kMostWakeRequests) WakeRequests.erase(std::prev(WakeRequests.end()));
}

void SetServiceHook(ServiceHook hook) { Hook = hook; }

void SetHangUpAction(SignalAction action) { HangUpAction = action; }

void SetStopAction(SignalAction action) { StopAction = action; }

void HoldStopSignals() { ++StopHolds; }

void ReleaseStopSignals() {
  if (StopHolds == 0) return;
  if (--StopHolds == 0) {
    internal::SendHeldSyslog();
    ActOnSignals();
  }
}

bool StopSignalsHeld() { return StopHolds > 0; }

namespace internal {

void NoteInterruptHandled() { ++InterruptsHandled; }

void FlushOutput() {
  FlushPcOutput();
  FlushConsoleOutput();
}

void ResetWait() {
  Sources.clear();
  WakeRequests.clear();
  Hook = nullptr;
  HookRunning = false;
  HangUpAction = nullptr;
  StopAction = nullptr;
  ActingOnSignal = false;
  StopHolds = 0;
  InterruptsSeenByWait = InterruptsHandled;
  ClearPendingSignals();
}

}  // namespace internal

}  // namespace platform
