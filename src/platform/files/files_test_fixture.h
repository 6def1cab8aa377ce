// What the file layer's tests share: a temporary directory that is the
// current directory and, by default, drive C: (where the program started)
// for the test. Only tests include this header.
#pragma once

#include "platform/internal.h"
#include "support/temp_dir.h"

namespace platform::filetest {

// Every handle is closed before the directory goes.
class TempDrive : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    if (HasFatalFailure()) return;
    EnterDirectory();
    internal::ResetFiles();  // C: is where the program starts
  }

  void TearDown() override {
    internal::ResetFiles();
    TempDirTest::TearDown();
  }
};

}  // namespace platform::filetest
