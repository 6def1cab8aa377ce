// The benchmarks' clock, medians, reference read and rows.
#include "bench_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace bench {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The values come in as a copy, so sorting them here leaves the caller's list in run order; the
// deposit benchmark still lists its runs that way afterwards.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  if (values.size() % 2 == 1) return values[middle];
  return (values[middle - 1] + values[middle]) / 2;
}

void PrintRow(const Row& row) {
  std::printf("row\t%s\t%s\t%s\t%s\t%s\t%s\n", row.benchmark.c_str(), row.figure.c_str(),
              row.reference.c_str(), row.ratio.c_str(), row.target.c_str(),
              row.verdict.c_str());
  // Output to a pipe or file is held in a buffer, so each row is pushed out at once and isn't lost
  // if the program is killed later.
  std::fflush(stdout);
}

void PrintNote(std::string_view text) {
  // A string_view need not end in a zero byte, so its length is passed as the precision.
  std::printf("note\t%.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(stdout);
}

std::string Verdict(bool met) { return met ? "met" : "NOT MET"; }

std::string Number(double value, int decimals) {
  char digits[64];
  // The sign is left off here and put back at the end, so the grouping below counts digits only.
  std::snprintf(digits, sizeof digits, "%.*f", decimals, value < 0 ? -value : value);
  std::string whole = digits;
  std::string fraction;
  const std::size_t point = whole.find('.');
  if (point != std::string::npos) {
    fraction = whole.substr(point);
    whole.resize(point);
  }
  std::string grouped;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three: 1234567 gets one
    // before the 2 (6 left) and one before the 5 (3 left).
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
    grouped += whole[i];
  }
  return (value < 0 ? "-" : "") + grouped + fraction;
}

std::string Duration(double seconds) {
  if (seconds < 1e-3) return Number(seconds * 1e6, 1) + " us";
  // 0.0456 s gives "45.60 ms" and 0.25 s gives "250.0 ms".
  if (seconds < 1) return Number(seconds * 1e3, seconds < 0.1 ? 2 : 1) + " ms";
  return Number(seconds, 2) + " s";
}

double PlainReadSeconds(const std::string& path) {
  // The buffer is made before the clock starts and kept between calls, so its allocation is not in
  // the figure.
  static std::vector<char> buffer(64 * 1024);
  const double start = Now();
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  for (;;) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      close(fd);
      return -1;
    }
    if (got == 0) break;
  }
  close(fd);
  return Now() - start;
}

std::string ProgramBesideThis(std::string_view name) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::string(name);
  return (self.parent_path() / name).string();
}

void Fail(std::string_view what) {
  std::fprintf(stderr, "benchmark failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::exit(1);
}

}  // namespace bench
