// What every benchmark program shares: the clock, medians, a plain read of
// a file as the reference, and the rows that bench/run gathers into one
// table.
//
// A benchmark program prints each result as one line of tab-separated
// fields beginning with "row":
//
//   row <benchmark> <figure> <reference> <ratio> <target> <verdict>
//
// and remarks as lines beginning with "note". Everything else it prints is
// kept in its log only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// Seconds on the monotonic clock.
double Now();

// The median of `values` (the mean of the middle two for an even count);
// 0 for none.
double Median(std::vector<double> values);

struct Row {
  std::string benchmark;  // what was measured, and on what
  std::string figure;     // the measured figure with its unit
  std::string reference;  // the reference measured in the same run
  std::string ratio;      // figure against reference, as the target reads
  std::string target;     // the target, or "-" where there is none
  std::string verdict;    // "met", "NOT MET" or "-"
};

void PrintRow(const Row& row);
void PrintNote(std::string_view text);

// "met" or "NOT MET".
std::string Verdict(bool met);

// `value` with `decimals` decimals and thousands separators (1,234.5).
std::string Number(double value, int decimals = 0);

// A duration in the unit that suits it: "850 us", "12.3 ms", "4.56 s".
std::string Duration(double seconds);

// Reads the whole file at host path `path` in 64 KiB pieces and throws the
// bytes away; the seconds it took, or a negative figure when the file
// cannot be read.
double PlainReadSeconds(const std::string& path);

// The host path of a program beside this one (in the build tree's top
// directory, where every program lands).
std::string ProgramBesideThis(std::string_view name);

// Ends the benchmark program with a message on standard error.
[[noreturn]] void Fail(std::string_view what);

}  // namespace bench
