// LookupAccount and AdjustAccount of the last record of a VORTAN.DAT of
// 1,000,000 records, beside a plain read of the same file from start to
// end (warm cache), each run in turn in the same process; medians of
// several runs. The balances they give are checked. Two scans in place of
// the bytes read show where the time goes: one with the door's record
// decoding and name match, one that compares names without copies.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "accounts/account_file.h"
#include "accounts/account_record.h"
#include "bench_support.h"
#include "boardfiles/host_files.h"
#include "platform/environment.h"
#include "platform/program_exit.h"

namespace {

constexpr int kRecords = 1000000;
constexpr int kRuns = 9;
constexpr int32_t kStartBalance = 45;
constexpr std::string_view kLastName = "LAST CALLER";

std::string AccountFile() {
  AccountRecord record;
  record.Month = 1;
  record.Day = 5;
  record.Year = 2026;
  record.DayOfWeek = 1;
  record.Hour = 12;
  record.Balance = kStartBalance;
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(kRecords) * kAccountRecordSize);
  for (int i = 1; i <= kRecords; ++i) {
    record.Name = i == kRecords ? std::string(kLastName) : "CALLER " + std::to_string(i);
    const AccountBytes encoded = EncodeAccountRecord(record);
    bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
  }
  return bytes;
}

// For comparison: the file read in pieces of 1,285 records (65,535 bytes),
// each record decoded and its name compared in place with the door's own
// DecodeAccountRecord and NamesMatch; the balance of the first match.
double ScanInPlaceSeconds(const std::string& path, int32_t& balance) {
  static std::vector<uint8_t> buffer(1285 * kAccountRecordSize);
  const double start = bench::Now();
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  balance = -1;
  for (bool found = false; !found;) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got <= 0) break;
    const std::size_t records = static_cast<std::size_t>(got) / kAccountRecordSize;
    for (std::size_t i = 0; i < records && !found; ++i) {
      AccountBytes bytes;
      std::copy_n(buffer.data() + i * kAccountRecordSize, kAccountRecordSize, bytes.begin());
      const AccountRecord r = DecodeAccountRecord(bytes);
      if (NamesMatch(r.Name, kLastName)) {
        balance = r.Balance;
        found = true;
      }
    }
  }
  close(fd);
  return bench::Now() - start;
}

// For comparison: the same pieces, each record's name compared in place
// without copies; the balance of the first match.
double TightScanSeconds(const std::string& path, int32_t& balance) {
  static std::vector<uint8_t> buffer(1285 * kAccountRecordSize);
  const double start = bench::Now();
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  balance = -1;
  for (bool found = false; !found;) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got <= 0) break;
    const std::size_t records = static_cast<std::size_t>(got) / kAccountRecordSize;
    for (std::size_t i = 0; i < records && !found; ++i) {
      const uint8_t* record = buffer.data() + i * kAccountRecordSize;
      if (!StoredNameMatches(record, kLastName)) continue;
      uint32_t b = 0;
      for (int k = 3; k >= 0; --k) b = (b << 8) | record[47 + k];
      balance = static_cast<int32_t>(b);
      found = true;
    }
  }
  close(fd);
  return bench::Now() - start;
}

std::string Ratio(double figure, double reference) {
  return bench::Number(figure / reference, 2) + " x";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = boardfiles::MakeTempDirectory("vortanaccounts");
  if (dir.empty()) bench::Fail("no temporary directory");
  const std::string path = dir + "/VORTAN.DAT";
  if (!boardfiles::WriteHostFile(path, AccountFile())) bench::Fail("cannot write VORTAN.DAT");

  if (chdir(dir.c_str()) != 0) bench::Fail("cannot enter the directory");
  setenv("VORTAN_DRIVE_C", dir.c_str(), 1);
  setenv("VORTAN_CONSOLE", "none", 1);
  platform::StartPlatform(argc, argv);

  // One of each first, so all start with the file in the page cache.
  bench::PlainReadSeconds(path);
  LookupAccount(kLastName);

  std::vector<double> plain, lookup, adjust, direct, tightest;
  AccountRecord found;
  int32_t directBalance = 0;
  int32_t tightBalance = 0;
  for (int run = 0; run < kRuns; ++run) {
    plain.push_back(bench::PlainReadSeconds(path));
    double start = bench::Now();
    found = LookupAccount(kLastName);
    lookup.push_back(bench::Now() - start);
    start = bench::Now();
    const uint16_t rc = AdjustAccount(1, kLastName);
    adjust.push_back(bench::Now() - start);
    if (rc != 0) bench::Fail("AdjustAccount gave " + std::to_string(rc));
    direct.push_back(ScanInPlaceSeconds(path, directBalance));
    tightest.push_back(TightScanSeconds(path, tightBalance));
  }
  if (directBalance != kStartBalance + kRuns || tightBalance != directBalance) {
    bench::Fail("a scan in place found the wrong balance");
  }
  if (plain.front() < 0) bench::Fail("cannot read VORTAN.DAT");
  if (found.Name != kLastName || found.Balance != kStartBalance + kRuns - 1) {
    bench::Fail("LookupAccount did not find the last record's balance");
  }
  if (LookupAccount(kLastName).Balance != kStartBalance + kRuns) {
    bench::Fail("AdjustAccount did not add to the last record");
  }

  const double p = bench::Median(plain);
  const double l = bench::Median(lookup);
  const double a = bench::Median(adjust);
  const std::string reference = "plain read " + bench::Duration(p);
  bench::PrintRow({"LookupAccount, last of 1,000,000 records (51 MB)", bench::Duration(l), reference,
                   Ratio(l, p), "<= 2 x", bench::Verdict(l <= 2 * p)});
  bench::PrintRow({"AdjustAccount, last of 1,000,000 records (51 MB)", bench::Duration(a), reference,
                   Ratio(a, p), "<= 2 x", bench::Verdict(a <= 2 * p)});
  const double d = bench::Median(direct);
  bench::PrintRow({"  for comparison: read in 64 KiB pieces, DecodeAccountRecord and NamesMatch in place",
                   bench::Duration(d), reference, Ratio(d, p), "-", "-"});
  const double t = bench::Median(tightest);
  bench::PrintRow({"  for comparison: read in 64 KiB pieces, names compared in place without copies",
                   bench::Duration(t), reference, Ratio(t, p), "-", "-"});
  bench::PrintNote("accounts: median of " + std::to_string(kRuns) +
                   " runs each, warm cache; balances checked after the runs");
  boardfiles::RemoveTree(dir);
  platform::EndProgram(0);
}
