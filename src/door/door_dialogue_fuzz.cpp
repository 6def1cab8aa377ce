// Fuzz target: a whole call on the test platform, the caller's bytes
// arriving on COM1. The first input byte picks the caller's level, a set
// of switches and the hour; the rest is what the caller sends before
// hanging up, 2 or 150 seconds later on the test clock. Whatever
// arrives, the door must end with exit code 0 (the caller quit, the
// carrier went), VORTAN.DAT must hold whole records, every other caller's
// record must stay as it was, and the caller's stored balance and the
// board's line 16 must have moved together, 60 seconds a minute: a move of
// minutes is all or nothing.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/stored_accounts_test_support.h"
#include "boardfiles/board_records.h"
#include "boardfiles/door_file.h"
#include "boardfiles/host_files.h"
#include "door/main_loop.h"
#include "platform/testing.h"
#include "platform/testing_fuzz.h"
#include "platform/testing_line.h"

namespace {

namespace fs = std::filesystem;
using platform::fuzzing::Check;
using platform::fuzzing::Drive;

constexpr char kCallerName[] = "Fuzz Caller";
constexpr int32_t kStartBalance = 20;
// When the caller hangs up, on the test clock.
constexpr uint64_t kEarlyHangUpMs = 2000;
constexpr uint64_t kLateHangUpMs = 150000;

void WriteWhole(const fs::path& path, std::string_view bytes) {
  Check(boardfiles::WriteHostFile(path.string(), bytes));
}

std::string ReadWhole(const fs::path& path) { return boardfiles::ReadHostFile(path.string()); }

// The accounts the call starts with: another caller, a free slot, the
// caller, and one more after it.
std::string StartAccounts() {
  return RecordBytes(FixedTimeAccount("Other Caller", 30)) +
         RecordBytes(FixedTimeAccount("?free", 0)) +
         RecordBytes(FixedTimeAccount(kCallerName, kStartBalance)) +
         RecordBytes(FixedTimeAccount("Last Caller", 7));
}

// The caller on COM1 at 38400 bits per second, on node 1, with 100 minutes.
std::string DoorFile(int level, int logonSeconds) {
  boardfiles::CallerValues values;
  values.userName = kCallerName;
  values.textLine3 = kCallerName;
  values.textLine4 = kCallerName;
  values.baudRate = 38400;
  values.comPort = 1;
  values.timeLeft = 100;
  values.hostPath = "C:\\NODE1\\";
  values.securityLevel = level;
  values.minutesThisCall = 100;
  values.logonSeconds = logonSeconds;
  values.maxBaud = 38400;
  return boardfiles::DoorFileText(values);
}

// Line 16 of the door file, which must still be a number.
int64_t ExtraSeconds(const std::string& text) {
  int64_t seconds = 0;
  Check(boardfiles::ExtraSecondsOf(text, seconds));
  return seconds;
}

// The caller's record's balance, or the start balance when the record is
// missing; every other record must be the one the call started with.
int32_t CheckedBalance(const std::string& before, const std::string& after) {
  Check(after.size() % kAccountRecordSize == 0);
  Check(after.size() == before.size());  // the caller has a record: nothing is appended
  int32_t balance = kStartBalance;
  const std::vector<AccountRecord> records = WholeAccounts(after);
  for (std::size_t k = 0; k < records.size(); ++k) {
    const std::size_t at = k * kAccountRecordSize;
    if (records[k].Name == kCallerName) {
      balance = records[k].Balance;
    } else {
      Check(after.compare(at, kAccountRecordSize, before, at, kAccountRecordSize) == 0);
    }
  }
  return balance;
}

// The door's current directory is the process's, so the target works in
// its own directory; the fuzzer's relative paths (corpus directories, the
// artifact prefix) are made absolute first, so that they still name what
// they named. The fuzzer reads its arguments after this step.
void MakePathsAbsolute(int* argc, char*** argv) {
  static std::vector<std::string> texts;
  static std::vector<char*> pointers;
  for (int i = 0; i < *argc; ++i) {
    std::string text = (*argv)[i];
    const std::size_t equals = text.find('=');
    const bool pathFlag = text.rfind("-artifact_prefix=", 0) == 0 ||
                          text.rfind("-exact_artifact_path=", 0) == 0 ||
                          text.rfind("-dict=", 0) == 0;
    if (i > 0 && pathFlag && equals + 1 < text.size() && text[equals + 1] != '/') {
      text = text.substr(0, equals + 1) + (fs::current_path() / text.substr(equals + 1)).string();
    } else if (i > 0 && !text.empty() && text[0] != '-' && text[0] != '/') {
      text = fs::absolute(text).string();
    }
    texts.push_back(text);
  }
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  *argv = pointers.data();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  MakePathsAbsolute(argc, argv);
  platform::fuzzing::MakeDrive("dialogue_fuzz");
  fs::create_directories(Drive / "NODE1");
  fs::create_directories(Drive / "SF");
  WriteWhole(Drive / "NODE1" / "SFNODE.DAT", boardfiles::NodeRecord("C:\\SF\\"));
  WriteWhole(Drive / "SF" / "SFSYSTEM.DAT", boardfiles::SystemRecord());
  WriteWhole(Drive / "NODE1" / "SFEVENTS.DAT", "");
  fs::current_path(Drive);  // the door's current directory holds VORTAN.DAT
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t pick = data[0];
  const std::string_view typed(reinterpret_cast<const char*>(data) + 1, size - 1);

  platform::fuzzing::StartInput();
  platform::testing::UnsetEnv("DEBUG");
  const int hour = (pick >> 3) % 24;
  platform::testing::SetTime(static_cast<uint8_t>(hour), 30, 0);
  static const char* const kSwitches[] = {"", " /F=1 /T=24", " /F=8", " /M=40000 /NOLABELS"};
  platform::testing::SetCommandTail(
      std::string(" /DAT=C:\\NODE1\\SFDOORS.DAT /LOG=C:\\VORTAN.LOG") + kSwitches[(pick >> 1) & 3]);
  const std::string before = StartAccounts();
  WriteWhole(Drive / "VORTAN.DAT", before);
  WriteWhole(Drive / "VORTAN.LOG", "");
  const std::string doorFile = DoorFile((pick & 1) != 0 ? 999 : 10, hour * 3600 + 30 * 60 - 1);
  WriteWhole(Drive / "NODE1" / "SFDOORS.DAT", doorFile);

  platform::testing::AttachScriptedLine(1);
  platform::testing::LineSend(1, typed);
  // The caller hangs up once the door has taken every byte and waits (the
  // test clock moves only then): hung up at once, the line would lose its
  // carrier while the bytes still waited in the driver's ring, and the door
  // would end at its first look at the carrier. One input in four keeps
  // the line past the warning of inactivity.
  const uint64_t hangUpMs = size % 4 == 0 ? kLateHangUpMs : kEarlyHangUpMs;
  platform::testing::AtMs(hangUpMs, [](void*) { platform::testing::LineCloseFarEnd(1); }, nullptr);
  int code = -1;
  try {
    DoorMain();
  } catch (const platform::testing::ProgramEnded& ended) {
    code = ended.code;
  }
  Check(code == 0);

  const int32_t balance = CheckedBalance(before, ReadWhole(Drive / "VORTAN.DAT"));
  const int64_t extra = ExtraSeconds(ReadWhole(Drive / "NODE1" / "SFDOORS.DAT"));
  Check(extra == -60 * int64_t{balance - kStartBalance});
  platform::testing::TakeConsoleOutput();
  platform::testing::TakeTones();
  platform::testing::LineTake(1);
  return 0;
}
