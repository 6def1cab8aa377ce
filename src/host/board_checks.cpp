// Each file is opened as a record file and only its first record read; the
// node record names the directory of the system file.
#include "host/board_checks.h"

#include <cstdint>

#include "cmdlog/activity_log.h"
#include "cmdlog/command_line.h"
#include "fileio/open_retrying.h"
#include "fileio/share_mode.h"
#include "fileio/shared_record.h"
#include "host/host_contract.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_codes.h"
#include "platform/program_exit.h"
#include "util/dos_error_text.h"
#include "util/host_path_text.h"
#include "util/local_screen.h"
#include "util/screen.h"

namespace {

// The length byte sits here and its text starts at offset 19, so a 256-byte record has room for
// 256 - 18 - 1 = 237 characters.
constexpr std::size_t kSystemDirOffset = 18;

// Opens `path` as a file of `recordLength`-byte records, read deny-write
// with busy results retried.
uint16_t OpenHostFile(SharedRecordFile& f, const std::string& path, uint32_t recordLength) {
  AssignRecordFile(f, path, recordLength);
  // The path is assigned once; the lambda repeats only the open on each retry.
  return OpenRetrying(ShareReadDenyWrite, RetryBounded, [&] { return OpenRecordFile(f); });
}

// Reads the first record of `path` into `record` and closes it; the
// installation message when it cannot be opened.
void ReadFirstRecord(const std::string& path, uint32_t recordLength, void* record) {
  SharedRecordFile f;
  const uint16_t rc = OpenHostFile(f, path, recordLength);
  // The message call does not return, so the read below is reached only with an open file.
  if (rc != 0) InstallProblemMessage(path, rc);
  ReadRecord(f, record);
  CloseRecordFile(f);
}

}  // namespace

uint16_t ReadHostRecord(const std::string& path, uint32_t recordLength, void* record) {
  SharedRecordFile f;
  const uint16_t rc = OpenHostFile(f, path, recordLength);
  if (rc != 0) return rc;
  // ReadRecord ends the program on a file shorter than one record, so the count is asked first. A
  // 251-byte file with a record length of 252 holds 0 records: the read is skipped, the file is
  // still closed, and the caller gets the code.
  const bool whole = RecordCount(f) > 0;
  if (whole) ReadRecord(f, record);
  CloseRecordFile(f);
  return whole ? 0 : platform::kDiskReadError;
}

std::string SystemDirOfNodeRecord(const unsigned char (&record)[256]) {
  std::size_t length = record[kSystemDirOffset];
  std::size_t room = kNodeRecordLength - kSystemDirOffset - 1;
  // A length byte can claim up to 255 characters; 253, for example, is cut to 237, so the text
  // ends at offset 255, the record's last byte.
  if (length > room) length = room;
  return std::string(reinterpret_cast<const char*>(record) + kSystemDirOffset + 1, length);
}

void CheckHostFiles(std::string_view hostDir) {
  unsigned char node[kNodeRecordLength];
  ReadFirstRecord(std::string(hostDir) + std::string(kNodeFileName), kNodeRecordLength, node);
  std::string sysDir = SystemDirOfNodeRecord(node);
  unsigned char system[kSystemRecordLength];
  // The directory is joined as it stands, so the node record must bring its own final backslash:
  // "C:\SYS\" gives "C:\SYS\SFSYSTEM.DAT".
  ReadFirstRecord(sysDir + std::string(kSystemFileName), kSystemRecordLength, system);
}

void InstallProblemMessage(std::string_view path, uint16_t result) {
  const bool debug = SwitchPresent("/DEBUG");
  ShowLocalLine("An error has occurred");
  ShowLocalLine();
  ShowLocalLine("BE SURE TO CHECK YOUR INSTALLATION OF THIS PROGRAM!");
  ShowLocalLine("Attempted to find " + std::string(path));
  if (debug) {
    ShowLocalLine(HostPathLine(path));
    // A result of 0 adds nothing after the host path; 3 adds ": 3: Path not found".
    LogLine(".   Attempted to find " + std::string(path) + " (host path " + HostPathText(path) + ")" +
            (result != 0 ? ": " + DosErrorText(result) : std::string()));
  }
  ShowLocalLine();
  ShowLocalLine("Possible problems are:");
  ShowLocalLine();
  ShowLocalLine("There may have been trouble locating the environment variable SFPATH");
  ShowLocalLine("You may have forgotten to use the /P parameter");
  ShowLocalLine("You may have a corrupted SFDOORS file");
  ShowLocalLine();
  ShowLocalLine("If all else fails:");
  ShowLocalLine("Contact the author of this program");
  ShowLocalLine("Let him know internal error K01S occurred for program 003");
  ShowLocalLine();
  RestoreNormalCursor();
  ClickSound();
  platform::ConsoleWrite("Press ENTER to continue...");  // a prompt: the cursor stays after it
  platform::ReadLine();
  // The note has to come before EndProgram, which does not return.
  platform::NoteEnding("installation problem: " + std::string(path) + " not read");
  platform::EndProgram(0);
}

// The first delay sets the length of the tone, the second keeps back-to-back clicks apart. The
// caller is held for 75 + 75 = 150 ms.
void ClickSound() {
  platform::Sound(900);
  platform::DelayMs(75);
  platform::NoSound();
  platform::DelayMs(75);
}
