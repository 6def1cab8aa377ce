// vortan-admin import of a csv file of new accounts into a VORTAN.DAT that
// holds accounts already, the built program run as the sysop runs it (with
// a log), beside vortan-admin export of the bank it made, a pass over the
// same records, in the same run: 20,000 rows into 20,000 accounts and
// 200,000 into 300,000. The result is checked: every row an account, at
// the end of the file. Medians of three runs; the growth from the small to
// the large case is noted beside what n log n growth would give.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "accounts/account_record.h"
#include "bench_support.h"
#include "boardfiles/host_files.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 3;
constexpr double kTargetSeconds = 5;  // "within a few seconds" for the large case

struct Case {
  int accounts;  // in VORTAN.DAT before
  int rows;      // new accounts in the csv file
};
constexpr Case kCases[] = {{20000, 20000}, {300000, 200000}};

std::string Bank(int accounts) {
  AccountRecord record;
  record.Month = 7;
  record.Day = 3;
  record.Year = 2026;
  record.DayOfWeek = 5;
  record.Hour = 9;
  record.Balance = 45;
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(accounts) * kAccountRecordSize);
  for (int i = 0; i < accounts; ++i) {
    record.Name = "ACCOUNT " + std::to_string(i);
    const AccountBytes encoded = EncodeAccountRecord(record);
    bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
  }
  return bytes;
}

std::string Csv(int rows) {
  std::string text = "name,balance,last_change\n";
  for (int i = 0; i < rows; ++i) {
    text += "Caller " + std::to_string(i) + ",5,2026-07-03 09:05:30\n";
  }
  return text;
}

// Runs vortan-admin with `args`, its output to `out`; the seconds from the
// fork to its end, or a failure of the benchmark when it does not end with 0.
double RunAdmin(const std::vector<std::string>& args, const std::string& out) {
  static const std::string program = bench::ProgramBesideThis("vortan-admin");
  const double start = bench::Now();
  const pid_t pid = fork();
  if (pid < 0) bench::Fail("cannot fork");
  if (pid == 0) {
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) _exit(126);
    dup2(fd, 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  const double seconds = bench::Now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    bench::Fail("vortan-admin " + args[4] + " did not end with 0");
  }
  return seconds;
}

struct Timing {
  double import = 0;
  double exportSeconds = 0;
};

Timing Measure(const Case& c, const std::string& dir) {
  const std::string bank = Bank(c.accounts);
  const std::string csv = dir + "/in.csv";
  if (!boardfiles::WriteHostFile(csv, Csv(c.rows))) bench::Fail("cannot write " + csv);
  std::vector<double> imports, exports;
  for (int run = 0; run < kRuns; ++run) {
    if (!boardfiles::WriteHostFile(dir + "/VORTAN.DAT", bank) ||
        !boardfiles::WriteHostFile(dir + "/VORTAN.LOG", "")) {
      bench::Fail("cannot write the bank");
    }
    imports.push_back(
        RunAdmin({"--bank", dir, "--log", dir + "/VORTAN.LOG", "import", csv}, dir + "/import.out"));
    const std::string made = boardfiles::ReadHostFile(dir + "/VORTAN.DAT");
    const std::size_t want = static_cast<std::size_t>(c.accounts + c.rows) * kAccountRecordSize;
    if (made.size() != want || made.compare(0, bank.size(), bank) != 0) {
      bench::Fail("the import did not add every row at the end");
    }
    exports.push_back(RunAdmin({"--bank", dir, "--log", dir + "/VORTAN.LOG", "export"},
                               dir + "/export.out"));
  }
  return {bench::Median(imports), bench::Median(exports)};
}

std::string Label(const Case& c) {
  return bench::Number(c.rows) + " rows into " + bench::Number(c.accounts) + " accounts";
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("vortan-import-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::vector<double> seconds;
  for (const Case& c : kCases) {
    const Timing t = Measure(c, dir.string());
    seconds.push_back(t.import);
    const bool large = c.accounts + c.rows > 100000;
    bench::PrintRow({"vortan-admin import, " + Label(c), bench::Duration(t.import),
                     "export of the bank made: " + bench::Duration(t.exportSeconds),
                     bench::Number(t.import / t.exportSeconds, 1) + "x",
                     large ? "<= " + bench::Number(kTargetSeconds) + " s" : "-",
                     large ? bench::Verdict(t.import <= kTargetSeconds) : "-"});
  }
  auto nLogN = [](const Case& c) {
    const double n = c.accounts + c.rows;
    return n * std::log2(n);
  };
  bench::PrintNote("import growth from the small case to the large: " +
                   bench::Number(seconds[1] / seconds[0], 1) + "x; n log n growth would be " +
                   bench::Number(nLogN(kCases[1]) / nLogN(kCases[0]), 1) + "x");
  fs::remove_all(dir);
  return 0;
}
