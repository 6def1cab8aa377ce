// Fuzz target: a whole call on the test platform, the caller's bytes
// arriving on COM1. The first input byte picks the caller's level, a set
// of switches and the hour; the rest is what the caller sends before
// hanging up. Whatever arrives, the door must end with exit code 0 (the
// caller quit or the carrier went), VORTAN.DAT must hold whole records,
// every other caller's record must stay as it was, and the caller's
// stored balance and the board's line 16 must have moved together, 60
// seconds a minute: a move of minutes is all or nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "accounts/account_record.h"
#include "door/main_loop.h"
#include "platform/testing.h"
#include "platform/testing_line.h"

namespace {

namespace fs = std::filesystem;

constexpr char kCallerName[] = "Fuzz Caller";
constexpr int32_t kStartBalance = 20;

fs::path Drive;

void Check(bool condition) {
  if (!condition) std::abort();
}

void WriteWhole(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Record(std::string_view name, int32_t balance) {
  AccountRecord r;
  r.Name = std::string(name);
  r.Month = 7;
  r.Day = 3;
  r.Year = 2026;
  r.DayOfWeek = 5;
  r.Hour = 9;
  r.Balance = balance;
  const AccountBytes bytes = EncodeAccountRecord(r);
  return std::string(bytes.begin(), bytes.end());
}

// The accounts the call starts with: another caller, a free slot, the
// caller, and one more after it.
std::string StartAccounts() {
  return Record("Other Caller", 30) + Record("?free", 0) + Record(kCallerName, kStartBalance) +
         Record("Last Caller", 7);
}

std::string DoorFile(int level, int logonSeconds) {
  // clang-format off
  const std::string lines[32] = {
      "0", kCallerName, kCallerName, kCallerName, "38400", "1", "100", "999",       // 1-8
      "C:\\NODE1\\", "FALSE", std::to_string(level), "0", "0", "100",               // 9-14
      std::to_string(logonSeconds), "0", "FALSE", "FALSE", "FALSE", "38400",       // 15-20
      "FALSE", "1", "1", "1", "2", "3", "4", "5", "6", "7",                        // 21-30
      "(555) 010-2468", "Lakeview, OH"};                                           // 31-32
  // clang-format on
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Line 16 of the door file as a number.
long ExtraSeconds(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  for (int i = 0; i < 16 && std::getline(in, line); ++i) {
  }
  return std::strtol(line.c_str(), nullptr, 10);
}

// The caller's record's balance, or the start balance when the record is
// missing; every other record must be the one the call started with.
int32_t CheckedBalance(const std::string& before, const std::string& after) {
  Check(after.size() % kAccountRecordSize == 0);
  Check(after.size() == before.size());  // the caller has a record: nothing is appended
  int32_t balance = kStartBalance;
  for (std::size_t at = 0; at < after.size(); at += kAccountRecordSize) {
    AccountBytes bytes{};
    for (std::size_t i = 0; i < kAccountRecordSize; ++i) {
      bytes[i] = static_cast<uint8_t>(after[at + i]);
    }
    const AccountRecord r = DecodeAccountRecord(bytes);
    if (r.Name == kCallerName) {
      balance = r.Balance;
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
  std::random_device random;
  Drive = fs::temp_directory_path() / ("vortan_dialogue_fuzz_" + std::to_string(random()));
  fs::create_directories(Drive / "NODE1");
  fs::create_directories(Drive / "SF");
  std::string node(256, '\0');
  const std::string systemDir = "C:\\SF\\";
  node[18] = static_cast<char>(systemDir.size());
  node.replace(19, systemDir.size(), systemDir);
  WriteWhole(Drive / "NODE1" / "SFNODE.DAT", node);
  WriteWhole(Drive / "SF" / "SFSYSTEM.DAT", std::string(252, '\0'));
  WriteWhole(Drive / "NODE1" / "SFEVENTS.DAT", "");
  fs::current_path(Drive);  // the door's current directory holds VORTAN.DAT
  std::atexit([] {
    std::error_code error;
    fs::remove_all(Drive, error);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t pick = data[0];
  const std::string_view typed(reinterpret_cast<const char*>(data) + 1, size - 1);

  platform::testing::Reset();
  platform::testing::SetEnv("VORTAN_DRIVE_C", Drive.string());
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
  platform::testing::LineCloseFarEnd(1);
  int code = -1;
  try {
    DoorMain();
  } catch (const platform::testing::ProgramEnded& ended) {
    code = ended.code;
  }
  Check(code == 0);

  const int32_t balance = CheckedBalance(before, ReadWhole(Drive / "VORTAN.DAT"));
  const long extra = ExtraSeconds(ReadWhole(Drive / "NODE1" / "SFDOORS.DAT"));
  Check(extra == -60L * (balance - kStartBalance));
  platform::testing::TakeConsoleOutput();
  platform::testing::TakeTones();
  platform::testing::LineTake(1);
  return 0;
}
