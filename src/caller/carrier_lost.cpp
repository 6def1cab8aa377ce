/*
 * Notes the ending, reports it locally, then ends the program.
 */
#include "caller/carrier_lost.h"

#include "platform/program_exit.h"
#include "util/local_screen.h"

void CarrierLost(CarrierMessage message) {
  platform::NoteEnding("hang-up");
  ShowLocalLine();
  if (message == CarrierMessage::kFull) {
    ShowLocalLine("Carrier not detected anymore");
    ShowLocalLine("Aborting processing");
  }
  // Must not return, because the declaration is [[noreturn]].
  platform::EndProgram(0);
}
