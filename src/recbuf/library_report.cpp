// The record library's framed error report and its alarm.
#include "recbuf/library_report.h"

#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/program_exit.h"
#include "util/dos_error_text.h"
#include "util/local_screen.h"
#include "util/strings.h"

namespace {

// Ends the program over a failed record file, after telling the user on the local screen and by
// sound. ReportRecordFileError leaves at once on status 0; otherwise it draws the frame, context
// and error text, sounds the alarm, pauses and exits. The frame text is exactly 50 columns wide,
// the width on which the other lines are centred.
constexpr std::string_view kFrameLine = "------- An Unexpected IOError Has Occurred -------";
constexpr std::size_t kReportWidth = 50;
constexpr uint8_t kIntensityBit = 0x08;
constexpr std::size_t kCodeTextMax = 5;


void ShowFrameLine() {
  platform::SetTextAttribute(platform::TextAttribute() | kIntensityBit);
  ShowLocalLine(kFrameLine);
  platform::SetTextAttribute(LibraryStartAttribute());
}

// The text preceded by the blanks that centre it on the report's width,
// measured without its own leading and trailing blanks.
void ShowCentred(std::string_view text) {
  // "(2) File not found" has 18 characters, so it gets (50 - 18) / 2 = 16 blanks; a text of 50 or
  // more gets none.
  const std::size_t n = TrimChar('B', ' ', text).size();
  const std::size_t blanks = n < kReportWidth ? (kReportWidth - n) / 2 : 0;
  ShowLocalLine(std::string(blanks, ' ') + std::string(text));
}

void Sweep(int32_t from, int32_t to) {
  const int32_t step = from <= to ? 1 : -1;
  // The end test follows the sound, so both end tones are heard and equal ends give one tone.
  for (int32_t hertz = from;; hertz += step) {
    platform::Sound(static_cast<uint16_t>(hertz));
    if (hertz == to) break;
  }
}

}  // namespace

std::string LibraryErrorText(int32_t code) {
  const std::string number = CutText(std::to_string(code), kCodeTextMax);
  // A negative status wraps here: -255 selects the text of code 65281.
  return "(" + number + ") " + ErrorCodeText(static_cast<uint16_t>(code & 0xFFFF));
}

void SoundLibraryAlarm() {
  for (int i = 0; i < 3; ++i) {
    Sweep(1760, 3520);
    Sweep(3520, 1760);
    Sweep(1760, 3520);
    Sweep(3520, 1760);
  }
  platform::NoSound();
}

void ReportRecordFileError(std::string_view context, const RecordFile& file) {
  if (file.status == 0) return;
  ShowLocalLine();
  ShowFrameLine();
  ShowLocalLine();
  ShowCentred(context);
  ShowCentred(LibraryErrorText(file.status));
  ShowLocalLine();
  ShowFrameLine();
  ShowLocalLine();
  SoundLibraryAlarm();
  platform::DelayMs(500);
  // The ending is noted first because EndProgram does not come back.
  platform::NoteEnding(std::string(context) + ": " + LibraryErrorText(file.status));
  platform::EndProgram(file.status);
}
