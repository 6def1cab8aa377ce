// VORTAN.DAT is read as a plain record file, one record a line through
// AccountLine, with the More? question between the pages.
#include "accounts/account_listing.h"

#include <algorithm>
#include <cstdint>

#include "accounts/account_file.h"
#include "caller/caller_output.h"
#include "caller/wait_key.h"
#include "fileio/open_retrying.h"
#include "fileio/share_mode.h"
#include "fileio/shared_record.h"
#include "util/strings.h"

namespace {

constexpr int kFirstPageLines = 21;
constexpr uint8_t kCarriageReturn = 13;

std::string TwoDigits(uint16_t value) { return AlignRight(NumberText(value), 2, '0'); }

// Waits for Y or N (ENTER counts as Y); other keys are dropped unechoed.
bool WantsMore() {
  SendText("\r\nMore? ");
  char key = 0;
  do {
    uint8_t code = WaitKey();
    if (code == kCarriageReturn) code = 'Y';
    key = UpperText(std::string(1, static_cast<char>(code)))[0];
  } while (key != 'Y' && key != 'N');
  SendText("\n");
  return key == 'Y';
}

}  // namespace

std::string AccountLine(const AccountRecord& record) {
  const std::string balance = NumberText(record.Balance);
  const uint8_t balanceWidth = static_cast<uint8_t>(std::max<std::size_t>(3, balance.size()));
  return AlignLeft(record.Name, kAccountNameMax, '.') + " " +
         AlignRight(balance, balanceWidth, ' ') + " " + "minutes - Last updated " +
         TwoDigits(record.Month) + "/" + TwoDigits(record.Day) + "/" +
         TwoDigits(record.Year % 100) + " at " + TwoDigits(record.Hour) + ":" +
         TwoDigits(record.Minute) + "\r\n";
}

void ListAccounts() {
  SharedRecordFile f;
  AssignRecordFile(f, kAccountFileName, kAccountRecordSize);
  // Only another node's hold is waited out: a file refused for any other
  // reason (a directory, no access) would be tried for ever.
  const uint16_t rc = OpenRetrying(ShareReadDenyWrite, RetryForever,
                                   [&] { return OpenRecordFile(f); }, HeldByAnotherNode);
  SendText("\r\n\r\n");
  if (rc != 0) {
    SendText("There are no users to list...\r\n\r\n");
    return;
  }
  const uint32_t count = RecordCount(f);
  if (count == 0) {
    SendText("There are no users to list...\r\n\r\n");
    CloseRecordFile(f);
    return;
  }

  SeekRecord(f, 0);
  int lines = 0;
  for (uint32_t k = 0; k < count; ++k) {
    AccountBytes bytes{};
    ReadRecord(f, bytes.data());
    SendText(AccountLine(DecodeAccountRecord(bytes)));
    if (++lines >= kFirstPageLines) {
      if (!WantsMore()) {
        SendText("\r\n\r\n");
        CloseRecordFile(f);
        return;
      }
      lines = 1;
    }
  }
  SendText("End of list - press a key to continue...");
  WaitKey();
  SendText("\r\n\r\n");
  CloseRecordFile(f);
}
