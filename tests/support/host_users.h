// Test support: the users a test runs as or gives files to: whether it
// runs as root, users and groups that are not root's, group names, and a
// forked child that becomes another user.
#pragma once

#include <cstdint>
#include <string>

// A user and a group of no account on the host, neither root's nor
// nobody's: a node user other than the door's.
constexpr uint32_t kOtherUser = 4321;
constexpr uint32_t kOtherGroup = 4321;

// The host's nobody and nogroup, the nodes' user and group where a test
// needs names the host knows.
constexpr uint32_t kNobody = 65534;
constexpr uint32_t kNoGroup = 65534;

// Whether the test runs as root (its effective user), which alone may give
// files to other users and become them.
bool RunsAsRoot();

// The host's name for the group `group`; "" when it has none.
std::string GroupName(uint32_t group);

// In a forked child of a test run as root: becomes `user` in the one group
// `group` (real, effective and saved ids, and no other groups), for good.
// False when the host refuses, with the child as far as it got.
bool BecomeUser(uint32_t user, uint32_t group);
