// VORTAN.DAT as the multi-host run reads it back, decoded on its own (not
// with the door's code): a line for the file and one for each record.
//
//   file 153 bytes 3 records whole
//   account ANN LEE 42 valid      (or "... damaged": a date or time out of range)
//
// A file whose length is not a whole number of records says "torn" in
// place of "whole". usage: multihost_accounts FILE
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "account_file_bytes.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: multihost_accounts FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::printf("file missing\n");
    return 0;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto accounts = e2e::ParseAccounts(bytes);
  std::printf("file %zu bytes %zu records %s\n", bytes.size(), accounts.size(),
              bytes.size() % e2e::kAccountRecordSize == 0 ? "whole" : "torn");
  for (const e2e::AccountFileRecord& a : accounts) {
    const bool valid = a.month >= 1 && a.month <= 12 && a.day >= 1 && a.day <= 31 &&
                       a.year >= 1980 && a.year <= 2099 && a.dayOfWeek <= 6 && a.hour <= 23 &&
                       a.minute <= 59 && a.second <= 59 && a.hundredths <= 99;
    std::printf("account %s %d %s\n", a.name.c_str(), a.balance, valid ? "valid" : "damaged");
  }
  return 0;
}
