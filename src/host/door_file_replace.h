// Replacing the board's door information file whole, so that the board
// always finds either the old file or the complete new one.
//
// A move of minutes does it in steps, around its change of the account:
// the claim is taken and the file read (ClaimDoorFile, return_time.h), the
// new file made durable beside it (PrepareDoorFile), and only once the
// account holds the change is it put in place (CompleteDoorFile). Until
// then the board's file is untouched, and the new file waiting in the
// door's working directory tells a later run that it never was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

// The extension of the door's working directory beside the door file:
// SFDOORS.$$$ for SFDOORS.DAT. None of the board's door-file names ends so.
constexpr std::string_view kWorkingExtension = "$$$";

// The board's door file held for a change, from the read to the rewrite.
struct DoorFileClaim {
  std::string path;      // the DOS name claimed
  int16_t claim = -1;    // compatibility read-write: no other program writes it meanwhile
  std::string content;   // the whole new file
  platform::HeldReplacement replacement;  // the new file beside it, once prepared
  bool inPlace = false;  // prepared, but no new file could be made: rewritten through the claim
  bool touched = false;  // the board's file may hold the new content
};

// Takes the claim on `name`: compatibility read-write, busy results
// retried for ten seconds. 0 with the claim held, or the open's DOS code
// with nothing held.
uint16_t ClaimDoorFileByName(std::string_view name, DoorFileClaim& door);

// Makes the new file `workName` in the working directory beside the door
// file (platform::PrepareHeldReplacement, a directory path of at most
// `longestDirectory` bytes), durable, the board's file untouched. Where no
// such file can be made (see there), it notes that the file is to be
// rewritten in place instead (`inPlace`) and gives 0. A write or commit of
// the new file that fails gives its code (platform::kWriteFault for a full
// disk), nothing left behind, the claim still held.
uint16_t PrepareDoorFile(DoorFileClaim& door, std::string_view workName,
                         std::size_t longestDirectory);

// Puts the new content in place and gives up the claim: the prepared file
// renamed onto the name and the directory committed, or, in place, the
// content written through the claim from the start, the file cut after it
// and committed. `touched` tells afterwards whether the board's file may
// hold the new content, whatever the result. 0 when it does, durably.
// Otherwise the code: a rename refused (the prepared file left where it
// is, untouched), a failed commit after the rename or the rewrite
// (touched), a failed seek or write in place (untouched: the platform
// undoes a write it could not finish). A failed cut after the rewrite in
// place, or a failed close of the claim, ends the program with the
// run-time error exit (platform::kDiskWriteError for the cut).
uint16_t CompleteDoorFile(DoorFileClaim& door);

// Gives the change up: the prepared file removed, the claim closed.
void ReleaseDoorFile(DoorFileClaim& door);

// The claim, the new file and its rename in one, for `content` as the file
// `name` (a DOS name), with the working directory's own name for the new
// file (platform::ReplaceHeldFile with kWorkingExtension), rewritten in
// place where no such file can be made or renamed. A claim that still fails
// after its retries ends the program with the run-time error exit, as a
// failed create would. 0 when the new content is in place; a write of the
// content that fails (platform::kWriteFault for a full disk or a file size
// limit, or another DOS code the platform gives), a failed close of the
// door's own file, or a failed seek before the rewrite in place gives that
// code: the door's own file is closed and removed, the claim given up, and
// the original left byte for byte as it was.
uint16_t ReplaceDoorFile(std::string_view name, std::string_view content);

// ReplaceDoorFile on a claim already held (the claim is closed after).
uint16_t ReplaceClaimedDoorFile(DoorFileClaim& door);
