// /F and /T are read afresh at each use and turned into the table of barred
// hours; the caller's texts give the hours in 12-hour form.
#include "door/hours_window.h"

#include <string>

#include "caller/caller_output.h"
#include "cmdlog/command_line.h"
#include "platform/clock.h"
#include "util/clock_text.h"
#include "util/strings.h"

namespace {

// The value of /F or /T, 0 when absent or outside 1 to 24.
uint16_t HourSwitch(std::string_view name) {
  const int32_t value = SwitchValue(name);
  return value >= 1 && value <= 24 ? static_cast<uint16_t>(value) : 0;
}

// "10:00PM": the clock hour of hour number `hour` (1..24) on the 12-hour
// clock, midnight as 0, with `minutes` and the A or P letter.
std::string HourText(uint16_t hour, std::string_view minutes) {
  const int h = hour - 1;
  const int shown = h >= 13 ? h - 12 : h;
  const char* letter = h >= 12 ? "P" : "A";
  return NumberText(shown) + std::string(minutes) + letter + "M";
}

}  // namespace

HourSlots BarredHours(uint16_t from, uint16_t to) {
  HourSlots barred{};
  if (from < 1 || from > 24 || to < 1 || to > 24) return barred;
  uint16_t i = from;
  for (int step = 0; step < 24; ++step) {
    barred[i - 1] = true;
    i = i == 24 ? 1 : i + 1;
    if (i == to) {
      barred[to - 1] = true;
      break;
    }
  }
  return barred;
}

bool WithdrawalsAllowedNow() {
  const uint16_t from = HourSwitch("/F");
  const uint16_t to = HourSwitch("/T");
  if ((from == 0) != (to == 0)) SendText("AN ERROR OCCURRED IN THE PARM LIST\a\r\n");
  if (from == 0 || to == 0) return true;
  return !BarredHours(from, to)[platform::GetTime().hour];
}

void ShowWithdrawalWindow() {
  SendText("It is currently " + TimeText12() + "\r\n");
  SendText("You are unable to withdraw time now...");
  SendText("\r\n");
  SendText("This bank does not allow withdrawls from " + HourText(HourSwitch("/F"), ":00") +
           " to " + HourText(HourSwitch("/T"), ":59") + "\r\n" + "\r\n");
}
