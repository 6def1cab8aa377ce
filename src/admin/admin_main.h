// vortan-admin from its arguments to its exit code.
#pragma once

#include <string>
#include <vector>

// Reads the arguments after the program's name, runs the command (or
// gives the help asked for) and returns the exit code (admin_exit.h). A
// stop signal before the change ends the program with kAdminInterrupted.
int AdminMain(const std::vector<std::string>& args);
