/*
 * Checks the help texts against the command names, the exit codes and the balance limit, then that
 * the program prints them. The first test calls AdminHelp directly; the second goes through the
 * fixture's Run and compares its output with AdminHelp's own text, so it covers the way to a text
 * and not its wording. Both walk kCommands, to which a new command has to be added by hand.
 */
#include "admin/admin_help.h"

#include <gtest/gtest.h>

#include <string>

#include "admin/admin_test_fixture.h"
#include "admin/bank_rules.h"

namespace {

using enum AdminCommand;

constexpr AdminCommand kCommands[] = {kList,  kShow,  kSet,    kAdd,    kRename,      kDelete,
                                      kPurge, kCheck, kImport, kExport, kCheckSharing,
                                      kBulletin, kBackup, kRestore};

TEST(AdminHelp, EachCommandHasItsOwnAndTheProgramsNamesThemAll) {
  const std::string program = AdminHelp(AdminCommand::kNone);
  EXPECT_EQ(program.find("Usage: vortan-admin [--bank DIR] [--log FILE] COMMAND"), 0u);
  for (AdminCommand command : kCommands) {
    const std::string name = CommandName(command);
    EXPECT_EQ(AdminHelp(command).find("Usage: vortan-admin " + name), 0u) << name;
    // The blank after the name matters: without it the entry of check-sharing would do for check
    // as well.
    EXPECT_NE(program.find("\n  " + name + " "), std::string::npos) << name;
  }
  for (const char* code : {"\n  0 ", "\n  1 ", "\n  2 ", "\n  3 ", "\n  4 ", "\n  5 ", "\n  100 "}) {
    EXPECT_NE(program.find(code), std::string::npos) << code;
  }
  EXPECT_NE(program.find(std::to_string(kBalanceMax)), std::string::npos);
}

TEST_F(AdminTest, HelpIsAskedForInThreeWays) {
  for (AdminCommand command : kCommands) {
    const std::string name = CommandName(command);
    for (const std::vector<std::string>& args : {std::vector<std::string>{name, "--help"},
                                                 {"help", name}, {"-h", name}}) {
      const AdminRun run = Run(args);
      EXPECT_EQ(run.code, 0);
      EXPECT_EQ(run.out, AdminHelp(command)) << name;
    }
  }
  EXPECT_EQ(Run({"--help"}).out, AdminHelp(AdminCommand::kNone));
  EXPECT_EQ(Run({"help"}).out, AdminHelp(AdminCommand::kNone));
  const AdminRun none = Run({});
  EXPECT_EQ(none.code, 2);
  EXPECT_EQ(none.err, "vortan-admin: no command given (try --help)\n");
  // Asking for help, or giving no command, must not make a bank.
  EXPECT_FALSE(Exists("VORTAN.DAT"));
}

}  // namespace
