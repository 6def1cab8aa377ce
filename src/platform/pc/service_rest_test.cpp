// The service point rests while nothing it looks at has changed (on a
// socket's line, the kind that lets it rest), and every change made
// outside it ends the rest: the change takes effect at that platform call,
// and no service point rests through it. Each case brings the machine to
// rest first, so that what the case changes is a change of a resting
// machine; an Unsettle forgotten where a change is made shows as a rest
// taken wrongly (ServicePointShortcutsMissed, which the test main also
// checks after every test) and as a change without its effect.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/pc.h"
#include "platform/pc/receive_pace.h"
#include "platform/testing.h"
#include "platform/testing_line.h"
#include "platform/wait.h"
#include "support/real_line.h"

namespace platform::pc {
namespace {

using namespace line_test;
using platform::testing::ServicePointRests;
using platform::testing::ServicePointShortcutsMissed;

int Door = -1;
int Far = -1;
std::string Received;
int HandlerRuns = 0;

// Takes every received byte the UART has, then ends the interrupt.
void ReceiveHandler() {
  ++HandlerRuns;
  while (PortIn(kCom1 + kIir) == kIirReceived) Received += static_cast<char>(PortIn(kCom1));
  HoldInterrupts();
  EndOfInterrupt();
}

void FarSends(const char* bytes) { ASSERT_GT(write(Far, bytes, std::char_traits<char>::length(bytes)), 0); }

bool DataReady() { return (PortIn(kCom1 + kLsr) & kLsrDr) != 0; }

// At 300 bps (a character every 33.3 ms) the far end's first bytes taken
// at once, as a burst, and one more waiting for its turn.
void SpendTheBurst() {
  ProgramUart(kCom1, 384, kIerReceived);
  FarSends(std::string(kReceiveBurst, 'x').c_str());
  ReadThroughUart(kCom1, kReceiveBurst);
  FarSends("n");
}

// A few platform calls that look at nothing, for the machine to rest in.
void LookAtLcr(int calls) {
  for (int i = 0; i < calls; ++i) PortIn(kCom1 + kLcr);
}

struct Case {
  const char* what;
  void (*rest)();          // brings COM1 to rest
  void (*change)();        // the change made to the resting machine
  bool (*tookEffect)();    // looked at after the change
};

const Case kCases[] = {
    {"the receive interrupt switched on",
     [] {
       ProgramUart(kCom1, 12, 0x00);
       FarSends("a");
     },
     [] { PortOut(kCom1 + kIer, kIerReceived); }, [] { return DataReady(); }},
    {"RBR read while the far end has more",
     [] {
       ProgramUart(kCom1, 12, kIerReceived);
       FarSends("ab");
       Breathe();  // 'a' waits in RBR
     },
     [] { PortIn(kCom1); }, [] { return DataReady() && PortIn(kCom1) == 'b'; }},
    {"a byte written to THR",
     [] { ProgramUart(kCom1, 12, 0x00); },
     [] { PortOut(kCom1, 'x'); },
     [] {
       IdleWait(0);  // the wait hands the batch over
       return (PortIn(kCom1 + kLsr) & kLsrThre) && ReadFarEnd(Far, 1) == "x";
     }},
    {"the IRQ unmasked with a byte received, and a handler's RBR reads while the far end has more",
     [] {
       SetVector(0x0C, ReceiveHandler);
       ProgramUart(kCom1, 12, kIerReceived);
       FarSends("abc");
       Breathe();  // 'a' in RBR, IRQ 4 still masked
     },
     [] { UnmaskIrq(4); }, [] { return Received == "abc" && HandlerRuns == 1; }},
    {"interrupts delivered only at the third call from now",
     [] {
       SetVector(0x0C, ReceiveHandler);
       ProgramUart(kCom1, 12, 0x00);
       UnmaskIrq(4);
       FarSends("z");
     },
     [] {
       platform::testing::DeliverInterruptsOnlyAtCall(3);
       PortIn(kCom1 + kLcr);                // 1
       PortOut(kCom1 + kIer, kIerReceived);  // 2: 'z' is taken into RBR here
     },
     [] { return Received.empty() && (PortIn(kCom1 + kLcr), Received == "z"); }},  // 3
    {"the batch handed over at a wait, with the far end sending meanwhile",
     [] {
       ProgramUart(kCom1, 12, kIerReceived);
       PortOut(kCom1, 'x');  // gathers in the batch: the far end is not read by the clock
     },
     [] {
       IdleWait(0);
       FarSends("y");
     },
     [] { return ReadFarEnd(Far, 1) == "x" && ReadThroughUart(kCom1, 1) == "y"; }},
    {"the next read by the host's clock comes, the far end having sent meanwhile",
     [] { ProgramUart(kCom1, 12, kIerReceived); },  // the first read finds nothing
     [] {
       FarSends("r");
       std::this_thread::sleep_for(std::chrono::milliseconds(2));
       PortIn(kCom1 + kLcr);  // a call that gives no work of its own
     },
     [] { return DataReady(); }},
    {"the next byte's turn comes", SpendTheBurst, [] { IdleWait(1000); },
     [] { return MonotonicMs() == 34 && DataReady(); }},
    {"the far end hangs up while the next byte waits for its turn", SpendTheBurst,
     [] {
       close(Far);
       Far = -1;
       IdleWait(1000);
     },
     [] { return MonotonicMs() == 0 && DataReady(); }},
};

TEST(ServicePointRest, EveryChangeEndsTheRest) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    platform::testing::Reset();
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    Door = ends[0];
    Far = ends[1];
    Received.clear();
    HandlerRuns = 0;
    platform::testing::SetEnv("VORTAN_COM1", "fd:" + std::to_string(Door));
    c.rest();
    const uint64_t restsBefore = ServicePointRests();
    LookAtLcr(3);
    ASSERT_GT(ServicePointRests(), restsBefore) << "the machine rests before the change";
    c.change();
    EXPECT_TRUE(c.tookEffect());
    EXPECT_EQ(ServicePointShortcutsMissed(), 0u);
    platform::testing::Reset();
    close(Door);
    if (Far >= 0) close(Far);
  }
}

}  // namespace
}  // namespace platform::pc
