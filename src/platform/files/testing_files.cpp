// The file half of the test platform: the fault switches and the triggers
// of testing_files.h, as the file layer sees them (file_faults.h).
#include "platform/testing_files.h"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/claim_in_force.h"
#include "platform/files/directory_entries.h"
#include "platform/files/dos_names.h"
#include "platform/files/file_faults.h"

namespace platform {

namespace {

struct FileTrigger {
  internal::FileStep step;
  std::string name;  // a last component, compared without regard to case
  testing::FileAction action;
};

internal::FileFaults Faults;
std::vector<FileTrigger> Triggers;  // in the order they were set

void AddTrigger(internal::FileStep step, std::string_view name, testing::FileAction action) {
  Triggers.push_back(FileTrigger{step, std::string(name), std::move(action)});
}

}  // namespace

namespace internal {

FileFaults& ActiveFileFaults() { return Faults; }

void FileStepDone(FileStep step, std::string_view name, std::string_view newName) {
  if (Triggers.empty() || name.empty()) return;
  // Taken off the list before any runs, so an action's own triggers wait
  // for a later step.
  std::vector<testing::FileAction> due;
  for (auto it = Triggers.begin(); it != Triggers.end();) {
    const bool named = SameNameIgnoringCase(it->name, name) ||
                       (!newName.empty() && SameNameIgnoringCase(it->name, newName));
    if (it->step == step && named) {
      due.push_back(std::move(it->action));
      it = Triggers.erase(it);
    } else {
      ++it;
    }
  }
  for (testing::FileAction& action : due) action();
}

void ClearFileFaults() {
  Faults = FileFaults{};
  Triggers.clear();
  ResetHeldWrite();
  ResetClaimCheck();
}

}  // namespace internal

namespace testing {

void DiskFullAfter(uint64_t bytes) {
  constexpr uint64_t kMost = std::numeric_limits<int64_t>::max();
  Faults.writeBytesLeft = static_cast<int64_t>(bytes < kMost ? bytes : kMost);
}

void DiskHasRoom() { Faults.writeBytesLeft = -1; }

void MountWithoutLocks(bool on) { Faults.noLocks = on; }

void CommitsFail(bool on) { Faults.commitsFail = on; }

uint64_t DirectoryListings() { return internal::DirectoryListingCount(); }

void AfterCreate(std::string_view name, FileAction action) {
  AddTrigger(internal::FileStep::kCreate, name, std::move(action));
}
void AfterWrite(std::string_view name, FileAction action) {
  AddTrigger(internal::FileStep::kWrite, name, std::move(action));
}
void AfterClose(std::string_view name, FileAction action) {
  AddTrigger(internal::FileStep::kClose, name, std::move(action));
}
void AfterDelete(std::string_view name, FileAction action) {
  AddTrigger(internal::FileStep::kDelete, name, std::move(action));
}
void AfterRename(std::string_view name, FileAction action) {
  AddTrigger(internal::FileStep::kRename, name, std::move(action));
}
void AfterExclusiveCreate(std::string_view name, FileAction action) {
  AddTrigger(internal::FileStep::kExclusiveCreate, name, std::move(action));
}
void AfterGuardTaken(std::string_view name, FileAction action) {
  AddTrigger(internal::FileStep::kGuardTaken, name, std::move(action));
}

}  // namespace testing

}  // namespace platform
