// The turns of writers that wait, between processes: each opener is a child
// told step by step what to do, so every race is played in one order.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos_codes.h"
#include "platform/files.h"
#include "platform/files/files_test_fixture.h"
#include "support/file_holder.h"

namespace platform {
namespace {

// Another node's opener, in a child: each step written to it is done and
// answered with one line. 'j' and 'l' set the wait (just begun, long), 'o'
// opens SHARED.DAT with the opener's mode and answers "result/extended
// error" (0 when granted, the handle kept), 'c' closes the handle, 't'
// answers the look at the turn ("first opens"), 'p' passes over the first
// turn before its own.
class Opener {
 public:
  explicit Opener(uint8_t mode) {
    int toChild[2];
    int toParent[2];
    if (pipe(toChild) != 0 || pipe(toParent) != 0) {
      ADD_FAILURE() << "no pipes for the opener";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(toChild[1]);
      close(toParent[0]);
      Serve(mode, toChild[0], toParent[1]);
      _exit(0);
    }
    close(toChild[0]);
    close(toParent[1]);
    to_ = toChild[1];
    from_ = toParent[0];
  }
  ~Opener() {
    if (pid_ > 0) Kill();
    if (to_ >= 0) close(to_);
    if (from_ >= 0) close(from_);
  }

  std::string Do(char step) {
    if (write(to_, &step, 1) != 1) return "no step";
    std::string line;
    char c;
    while (read(from_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  // SIGKILL: the opener closes nothing itself.
  void Kill() {
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
  static void Serve(uint8_t mode, int in, int out) {
    int16_t handle = kNoHandle;
    char step;
    while (read(in, &step, 1) == 1) {
      std::string answer = "done";
      switch (step) {
        case 'j': SetTurnWait(TurnWait::kJustBegun); break;
        case 'l': SetTurnWait(TurnWait::kLong); break;
        case 'o': {
          const uint16_t result = OpenFile("SHARED.DAT", mode, handle);
          answer = std::to_string(result);
          if (result != 0) answer += "/" + std::to_string(ExtendedError());
          break;
        }
        case 'c': CloseFile(handle); break;
        case 't': {
          const TurnLook look = LookAtTurn();
          answer = look.kept ? std::to_string(look.first) + (look.opens ? " opens" : " refused")
                             : "no turn";
          break;
        }
        case 'p': PassOverTurns(LookAtTurn().first); break;
        default: answer = "?"; break;
      }
      answer += "\n";
      if (write(out, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) return;
    }
  }

  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
};

constexpr uint8_t kUpdate = 0x12;  // the account update: read-write, deny all
constexpr uint8_t kLookup = 0x20;  // the lookup: read, deny write

class Turns : public filetest::TempDrive {
 protected:
  void SetUp() override {
    TempDrive::SetUp();
    if (HasFatalFailure()) return;
    Write("shared.dat", "account records");
  }
};

// A writer that has waited long keeps its turn while the file passes from
// one newcomer to the next: each writer that has just begun gives way to
// it (and queues behind it), and it gets the file at its next try.
TEST_F(Turns, AWriterThatHasWaitedLongIsNotOvertakenByNewcomers) {
  auto holder = std::make_unique<Opener>(kUpdate);
  ASSERT_EQ(holder->Do('o'), "0");
  Opener waiter(kUpdate);
  waiter.Do('j');
  EXPECT_EQ(waiter.Do('o'), "5/32");
  waiter.Do('l');
  EXPECT_EQ(waiter.Do('o'), "5/32");
  EXPECT_EQ(waiter.Do('t'), "-1 refused");
  for (int newcomer = 0; newcomer < 3; ++newcomer) {
    Opener next(kUpdate);
    next.Do('j');
    holder.reset();  // the holder ends, and the file is free
    EXPECT_EQ(next.Do('o'), "5/32") << "newcomer " << newcomer;
    EXPECT_EQ(next.Do('t'), "0 opens") << "newcomer " << newcomer;
    holder = std::make_unique<Opener>(kUpdate);
    EXPECT_EQ(holder->Do('o'), "0") << "a process that waits for nothing meets only the holds";
  }
  holder.reset();
  EXPECT_EQ(waiter.Do('t'), "-1 opens");
  EXPECT_EQ(waiter.Do('o'), "0");
  waiter.Do('c');
  Opener after(kUpdate);
  after.Do('j');
  EXPECT_EQ(after.Do('o'), "0") << "the turn went with the granted open";
}

// Writers that wait are served in the order they came, whatever order they
// try in once the file is free; a reader that has just begun gives way to
// them all, one that has waited long shares the file with its holder.
TEST_F(Turns, WritersThatWaitAreServedInTheOrderTheyCame) {
  Opener holder(kLookup);
  ASSERT_EQ(holder.Do('o'), "0");
  Opener first(kUpdate);
  Opener second(kUpdate);
  Opener third(kUpdate);
  for (Opener* writer : {&first, &second, &third}) {
    writer->Do('j');
    EXPECT_EQ(writer->Do('o'), "5/32");
  }
  Opener reader(kLookup);
  reader.Do('j');
  EXPECT_EQ(reader.Do('o'), "5/32");
  reader.Do('l');
  EXPECT_EQ(reader.Do('o'), "0");
  reader.Do('c');
  holder.Do('c');
  EXPECT_EQ(third.Do('o'), "5/32");
  EXPECT_EQ(second.Do('o'), "5/32");
  EXPECT_EQ(first.Do('o'), "0");
  first.Do('c');
  EXPECT_EQ(third.Do('o'), "5/32");
  EXPECT_EQ(second.Do('o'), "0");
  second.Do('c');
  EXPECT_EQ(third.Do('o'), "0");
  third.Do('c');
}

// A turn whose writer does not take the file holds the others back only
// until they pass over it, and a writer killed while it waits takes its
// turn with it.
TEST_F(Turns, ATurnNotTakenIsPassedOverAndAKilledWritersTurnGoes) {
  Opener holder(kUpdate);
  ASSERT_EQ(holder.Do('o'), "0");
  Opener stalled(kUpdate);
  Opener next(kUpdate);
  stalled.Do('j');
  next.Do('j');
  EXPECT_EQ(stalled.Do('o'), "5/32");
  EXPECT_EQ(next.Do('o'), "5/32");
  EXPECT_EQ(next.Do('t'), "0 refused");
  holder.Do('c');
  EXPECT_EQ(next.Do('t'), "0 opens");
  EXPECT_EQ(next.Do('o'), "5/32");
  next.Do('p');
  EXPECT_EQ(next.Do('t'), "-1 opens");
  EXPECT_EQ(next.Do('o'), "0");
  next.Do('c');
  stalled.Kill();
  Opener newcomer(kUpdate);
  newcomer.Do('j');
  EXPECT_EQ(newcomer.Do('o'), "0");
}

}  // namespace
}  // namespace platform
