// vortan-admin's --help texts: the whole program's, and each command's.
#pragma once

#include <string>

#include "admin/admin_request.h"

// The program's help (AdminCommand::kNone, AdminCommand::kHelp) or one command's.
std::string AdminHelp(AdminCommand command);
