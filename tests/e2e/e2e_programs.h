// The built programs under test, named by the build.
#pragma once

namespace e2e {

inline constexpr const char* kDoorProgram = VORTAN_DOOR_PROGRAM;
inline constexpr const char* kBoardProgram = VORTAN_BOARD_PROGRAM;
inline constexpr const char* kAdminProgram = VORTAN_ADMIN_PROGRAM;

}  // namespace e2e
