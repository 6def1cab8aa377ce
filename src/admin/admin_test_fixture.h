// Test support: vortan-admin run with its arguments in a temporary
// directory that is drive C: and the current directory, its output,
// errors and exit code taken. Only tests include this header.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "accounts/account_dir_test_fixture.h"
#include "accounts/stored_accounts_test_support.h"
#include "admin/admin_main.h"
#include "platform/testing.h"
#include "platform/tool.h"

// What one run of vortan-admin gave.
struct AdminRun {
  int code = -1;
  std::string out;  // the standard output
  std::string err;  // the standard error
};

// AccountDirTest gives the directory, VORTAN.DAT written and read back, and
// the log's lines (VORTAN.LOG).
class AdminTest : public AccountDirTest {
 protected:
  // Runs vortan-admin with `args` (after the program's name).
  AdminRun Run(const std::vector<std::string>& args) {
    AdminRun run;
    try {
      run.code = AdminMain(args);
    } catch (const platform::testing::ProgramEnded& ended) {
      run.code = ended.code;
    }
    run.out = platform::testing::TakeStandardOutput();
    run.err = platform::testing::TakeStandardError();
    return run;
  }

  // The start of an admin log line at the test clock's 12:00:00 on
  // 2026-01-05, by the user running the test.
  static std::string LogStart() {
    return ".   Admin " + platform::UserName() + " 2026-01-05 12:00:00: ";
  }
};

// `count` NUL bytes of a name as vortan-admin shows them: U+2400 each.
inline std::string NulGlyphs(std::size_t count) {
  std::string glyphs;
  for (std::size_t i = 0; i < count; ++i) glyphs += "\xe2\x90\x80";
  return glyphs;
}

// Compares every field of two records.
inline void ExpectSameAccount(const AccountRecord& got, const AccountRecord& want) {
  EXPECT_EQ(RecordBytes(got), RecordBytes(want)) << got.Name << " / " << want.Name;
}

// `r` stamped at the test clock's start: 12:00:00.00 on Monday 2026-01-05.
inline AccountRecord StampedAtTestStart(AccountRecord r) {
  r.Year = 2026;
  r.Month = 1;
  r.Day = 5;
  r.DayOfWeek = 1;
  r.Hour = 12;
  r.Minute = 0;
  r.Second = 0;
  r.Hundredths = 0;
  return r;
}
