// Result codes and their texts, the pending-result checks, the I/O error
// report and the error tone.
#include "util/dos_error_text.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/program_exit.h"
#include "util/io_result.h"
#include "util/local_screen.h"
#include "util/strings.h"

namespace {

// Turns numeric result codes into texts and the pending result of a file operation into a yes or
// no, a text or the end of the program. Texts come from two tables: one indexed by the code
// itself, one searched for the scattered higher codes. LastIOError is the one place here that
// takes the pending result; IOFailed and ReportIOError both go through it, so whichever runs first
// uses the result up. What remains afterwards is LastFailure, which LastIOErrorFound can read any
// number of times.
constexpr const char* kUnknownError = "Unknown error occurred - save number! ";
// Fills the gaps in kDosTexts so that each text stays at the index equal to its code. A filled
// code such as 40 therefore gives this text and not kUnknownError.
constexpr const char* kReservedError = "Reserved error code";

// Codes 0 to 88: DOS error codes.
constexpr const char* kDosTexts[] = {
    "No Error Occurred",                      // 0
    "Function number invalid",                // 1
    "File not found",                         // 2
    "Path not found",                         // 3
    "Too many open files",                    // 4
    "Access denied",                          // 5
    "Handle invalid",                         // 6
    "Memory control blocks destroyed",        // 7
    "Insufficient Memory",                    // 8
    "Memory block address invalid",           // 9
    "Environment invalid",                    // 10
    "Format invalid",                         // 11
    "Access code invalid",                    // 12
    "Data Invalid",                           // 13
    "Unknown unit",                           // 14
    "Disk drive invalid",                     // 15
    "Attempted to remove current directory",  // 16
    "Not same device",                        // 17
    "No more files",                          // 18
    "Write protected disk",                   // 19
    "Unknow unit",                            // 20
    "Drive not ready",                        // 21
    "Unknown command",                        // 22
    "Data error (CRC)",                       // 23
    "Bad request-structure length",           // 24
    "Seek error",                             // 25
    "Unknown media type",                     // 26
    "Sector not found",                       // 27
    "Printer out of paper",                   // 28
    "Write fault",                            // 29
    "Read fault",                             // 30
    "General Failure!",                       // 31
    "Sharing violation",                      // 32
    "File-lock violation",                    // 33
    "Disk change invalid",                    // 34
    "FCB unavailable",                        // 35
    "Sharing buffer exceeded",                // 36
    kReservedError, kReservedError, kReservedError, kReservedError,  // 37-40
    kReservedError, kReservedError, kReservedError, kReservedError,  // 41-44
    kReservedError, kReservedError, kReservedError, kReservedError,  // 45-48
    kReservedError,                                                  // 49
    "Unsupported Network Request",            // 50
    "Remote machine not listening",           // 51
    "Duplicate name on network",              // 52
    "Network name not found",                 // 53
    "Network busy",                           // 54
    "Device no longer exists on network",     // 55
    "NetBIOS command limit exceeded",         // 56
    "Error in network adapter hardware",      // 57
    "Incorrect response from network",        // 58
    "Unexpected network error",               // 59
    "Remote adapter incompatible",            // 60
    "Print queue full",                       // 61
    "Not enough room for print file",         // 62
    "Print file was deleted",                 // 63
    "Network name deleted",                   // 64
    "Network name denied",                    // 65
    "Incorrect network device type",          // 66
    "Network name not found",                 // 67
    "Network name limit exceeded",            // 68
    "NetBIOS session limit exceeded",         // 69
    "Temporary pause",                        // 70
    "Network request not accepted",           // 71
    "Print or disk redirection paused",       // 72
    kReservedError, kReservedError, kReservedError, kReservedError,  // 73-76
    kReservedError, kReservedError, kReservedError,                  // 77-79
    "File already exists",                    // 80
    kReservedError,                           // 81
    "Cannot make directory",                  // 82
    "Fail on Int 24H (critical error)",       // 83
    "Too many redirections",                  // 84
    "Duplicate redirection",                  // 85
    "Invalid password",                       // 86
    "Inavlid parameter",                      // 87
    "Net write fault",                        // 88
};
// Codes 0 to 88 make 89 entries. A text added or dropped stops the build here instead of shifting
// the later ones to wrong codes; two swapped texts would still compile.
static_assert(sizeof(kDosTexts) / sizeof(kDosTexts[0]) == 89);

// One code with its text, for codes too far apart to serve as array indexes: between 106 and 144,
// for example, the table holds nothing.
struct CodeText {
  uint16_t code;
  const char* text;
};

// The run time's codes and the critical-error codes.
constexpr CodeText kRunTimeTexts[] = {
    {100, "Disk Read Error"},
    {101, "Disk Write Error"},
    {102, "File not assigned"},
    {103, "File not opened"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid Numeric Format"},
    {144, "Record length mismatch"},
    {145, "Seek beyond end-of-file"},
    {150, "Disk is write-protected"},
    {151, "Unknown unit"},
    {152, "Drive not ready"},
    {153, "Unexpected end of file"},
    {154, "Crc error in data"},
    {155, "Bad drive request structure length"},
    {156, "Disk seek error"},
    {157, "Unknown media type"},
    {158, "Sector not found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check error"},
    {202, "Stack Overflow Error"},
    {203, "Heap Overflow Error"},
    {204, "Invalid pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Invalid floating point operation"},
    {208, "Overlay manager not installed"},
    {209, "Overlay file read error"},
    {240, "Disk Write Error!"},
    {241, "Directory is full"},
    {242, "File Size overflow"},
    {243, "Too many open files"},
    {255, "File disappeared"},
};

// Written only by LastIOError. A file operation that fails later does not change it until the
// result is taken.
bool LastFailure = false;

}  // namespace

std::string ErrorCodeText(uint16_t code) {
  // The bound keeps the index inside the table: 88 is the last code read here, and 89 goes on to
  // the search.
  if (code < sizeof(kDosTexts) / sizeof(kDosTexts[0])) return kDosTexts[code];
  // The search compares every entry in turn, so the order of the table does not matter. Code 152
  // is found as "Drive not ready"; 120 matches nothing and falls through to the unknown text.
  for (const CodeText& entry : kRunTimeTexts) {
    if (entry.code == code) return entry.text;
  }
  return kUnknownError;
}

// The text is never empty: even code 0 gives "0: No Error Occurred". LastIOError therefore tests
// for 0 itself before calling this.
std::string DosErrorText(uint16_t code) {
  return NumberText(code) + ": " + ErrorCodeText(code);
}

void LastIOError(int16_t& code, std::string& text) {
  // Taking the result resets it, so a second call straight after this one finds 0, clears the flag
  // and empties the text. A caller that needs the code must keep it from the first call.
  uint16_t result = TakeIOResult();
  LastFailure = result != 0;
  // Codes above 32767 turn negative here, 40000 becoming -25536. The flag and the text are made
  // from the unsigned `result` and are not affected.
  code = static_cast<int16_t>(result);
  text = LastFailure ? DosErrorText(result) : std::string();
}

bool LastIOErrorFound() { return LastFailure; }

// The code and its text are discarded and the result is used up, so a caller that wants to report
// the failure in detail calls LastIOError instead.
bool IOFailed() {
  int16_t code = 0;
  std::string text;
  LastIOError(code, text);
  return LastFailure;
}

// Needs the result still pending: after IOFailed or LastIOError has taken it, this returns without
// showing anything.
void ReportIOError(std::string_view context, std::string_view detail) {
  int16_t code = 0;
  std::string text;
  LastIOError(code, text);
  // LastIOError has just set the flag, so it speaks for this result and not for an earlier one.
  if (!LastFailure) return;
  ShowLocalLine("");
  ShowLocalLine(context);
  if (!detail.empty()) ShowLocalLine(detail);
  ShowLocalLine("An unexpected I/O error has occurred");
  ShowLocalLine(text);
  ShowLocalLine("IO code of " + NumberText(code) + " was returned");
  ErrorTone();
  // The note must come before EndProgram, which ends the run. It leaves out `detail`: context
  // "Log" with code 5 gives "Log: 5: Access denied".
  platform::NoteEnding(std::string(context) + ": " + text);
  platform::EndProgram(1);
}

void ErrorTone() {
  // Sound only starts a tone; the delay after it sets how long it lasts, and the next Sound
  // changes the pitch with no gap.
  platform::Sound(800);
  platform::DelayMs(150);
  platform::Sound(600);
  platform::DelayMs(100);
  // Without this the 600 Hz tone would go on sounding after the return.
  platform::NoSound();
}
