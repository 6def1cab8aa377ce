// What VORTAN_COMn can name.
#include <gtest/gtest.h>

#include "platform/pc/line.h"

namespace platform::pc {
namespace {

// Checks ParseLineSetting alone, row by row, without opening a device or socket. The invalid rows
// mark the parser's edges: ten digits exceed its limit of nine, "fd:3,TELNET" fails because the
// suffix match is case-sensitive, and ",telnet" leaves no name yet still sets the telnet flag.
TEST(LineConfig, ParsesPathsDescriptorsAndTheTelnetSuffix) {
  using Kind = LineSetting::Kind;
  struct Row {
    const char* text;
    Kind kind;
    const char* path;
    int fd;
    bool telnet;
  };
  const Row rows[] = {
      {"/dev/ttyS0", Kind::kPath, "/dev/ttyS0", -1, false},
      {"/dev/pts/3,telnet", Kind::kPath, "/dev/pts/3", -1, true},
      {"fd:3", Kind::kDescriptor, "", 3, false},
      {"fd:12,telnet", Kind::kDescriptor, "", 12, true},
      {"fd:", Kind::kInvalid, "", -1, false},
      {"fd:-1", Kind::kInvalid, "", -1, false},
      {"fd:3x", Kind::kInvalid, "", -1, false},
      {"fd:1234567890", Kind::kInvalid, "", -1, false},
      {",telnet", Kind::kInvalid, "", -1, true},
      {"", Kind::kInvalid, "", -1, false},
      {"/dev/odd,name", Kind::kPath, "/dev/odd,name", -1, false},
      {"fd:3,TELNET", Kind::kInvalid, "", -1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const LineSetting setting = ParseLineSetting(row.text);
    EXPECT_EQ(setting.kind, row.kind);
    EXPECT_EQ(setting.path, row.path);
    // The -1 in the other rows is only a filler, so the number is compared just where a descriptor
    // was parsed.
    if (row.kind == Kind::kDescriptor) {
      EXPECT_EQ(setting.fd, row.fd);
    }
    EXPECT_EQ(setting.telnet, row.telnet);
  }
}

}  // namespace
}  // namespace platform::pc
