/*
 * Tests the caller's carrier, then redraws the sysop's three rows from StatusLabel, StatusTitle
 * and MinutesLeft; WaitKey calls it on each pass and InputLine after each key, which keeps the
 * minutes current.
 */
#include "caller/status_line.h"

#include "caller/carrier_lost.h"
#include "caller/minutes_left.h"
#include "caller/port_in_use.h"
#include "platform/console.h"
#include "util/screen.h"
#include "util/strings.h"

std::string StatusLabel;
std::string StatusTitle;

namespace {

constexpr uint8_t kYellow = 14;
constexpr uint8_t kBlue = 1;
constexpr int kDoubleLine = 2;

}  // namespace

void StatusLine() {
  const uint16_t port = CallerPortInUse();
  if (port == 0) return;
  // Comes before the label test, so a lost carrier ends the program even when no block is drawn.
  if (!CallerCarrier(port)) CarrierLost(CarrierMessage::kEmptyLine);
  if (StatusLabel.empty()) return;
  const std::string minutes = CutText(StatusLabel, kStatusTextMax) + " has " +
                              NumberText(MinutesLeft()) + " minutes left ";
  ColourWrite(1, 1, kYellow, kBlue, AlignCentre(minutes, platform::kScreenColumns, ' '));
  ColourWrite(1, 2, kYellow, kBlue,
              AlignCentre(CutText(StatusTitle, kStatusTextMax), platform::kScreenColumns, ' '));
  DrawHorizontal(1, platform::kScreenColumns, 3, kYellow, kBlue, kDoubleLine);
}
