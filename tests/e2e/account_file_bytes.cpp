// VORTAN.DAT records.
#include "account_file_bytes.h"

namespace e2e {

namespace {

// Low byte first whatever the host's byte order: 2024 (0x07E8) is appended as E8 07.
void Put16(std::string& bytes, uint16_t value) {
  bytes += static_cast<char>(value & 0xff);
  bytes += static_cast<char>(value >> 8);
}

// Going through uint8_t keeps a byte above 127 from sign-extending over the other half. Both bytes
// must lie inside `bytes`; the loop bound in ParseAccounts sees to that.
uint16_t Get16(const std::string& bytes, std::size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                               static_cast<uint8_t>(bytes[at + 1]) << 8);
}

}  // namespace

std::string AccountFileBytes(const AccountFileRecord& account) {
  std::string bytes;
  const std::size_t length = account.name.size() > 30 ? 30 : account.name.size();
  bytes += static_cast<char>(length);
  bytes += account.name.substr(0, length);
  // Fills the name's unused places with zeros, so that the month starts at offset 31 however short
  // the name is.
  bytes.resize(31, '\0');
  for (uint16_t field : {account.month, account.day, account.year, account.dayOfWeek, account.hour,
                         account.minute, account.second, account.hundredths}) {
    Put16(bytes, field);
  }
  const uint32_t balance = static_cast<uint32_t>(account.balance);
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((balance >> shift) & 0xff);
  return bytes;
}

std::vector<AccountFileRecord> ParseAccounts(const std::string& bytes) {
  std::vector<AccountFileRecord> accounts;
  // Only whole records pass: 120 bytes give records at 0 and 51, and the last 18 bytes are left
  // out.
  for (std::size_t at = 0; at + kAccountRecordSize <= bytes.size(); at += kAccountRecordSize) {
    AccountFileRecord account;
    const std::size_t length = static_cast<uint8_t>(bytes[at]);
    // The cap keeps a length byte above 30 from drawing date bytes into the name.
    account.name = bytes.substr(at + 1, length > 30 ? 30 : length);
    uint16_t* fields[] = {&account.month,  &account.day,    &account.year,   &account.dayOfWeek,
                          &account.hour,   &account.minute, &account.second, &account.hundredths};
    // Offsets 31 to 46, in the order AccountFileBytes writes them; the two lists must stay alike.
    for (std::size_t i = 0; i < 8; ++i) *fields[i] = Get16(bytes, at + 31 + 2 * i);
    uint32_t balance = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      balance |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 47 + i])) << (8 * i);
    }
    account.balance = static_cast<int32_t>(balance);
    accounts.push_back(account);
  }
  return accounts;
}

}  // namespace e2e
