// The account record's bytes, the name rule and the free-slot mark.
#include "accounts/account_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "accounts/stored_accounts_test_support.h"
#include "platform/testing.h"

namespace {

namespace pt = platform::testing;

// Checks the account record's stored bytes, its name matching and its free-slot mark. Tests that
// look at stamped fields set the platform's date and time first, so the results can be compared
// exactly. Name matching on strings and on stored bytes is run over the same pairs, and the three
// free-slot checks over the same names, so a change to one alone fails here.
TEST(AccountRecordTest, EncodesTheFiftyOneBytesLittleEndian) {
  AccountRecord r = FixedTimeAccount("JOHN SMITH", -5);
  r.Second = 59;
  r.Hundredths = 99;
  std::string expected;
  expected += '\x0a';
  expected += "JOHN SMITH";
  // The name fills 10 of its 30 bytes; the other 20 must be zero.
  expected += std::string(20, '\0');
  // Eight words, low byte first: month 7, day 3, year 2026 (0x07EA), day of week 5, 9 hours, 5
  // minutes, second 59 (0x3b), hundredths 99 (0x63). The length 16 is given because the text holds
  // zero bytes, which would end it early.
  expected += std::string("\x07\x00\x03\x00\xea\x07\x05\x00\x09\x00\x05\x00\x3b\x00\x63\x00", 16);
  expected += std::string("\xfb\xff\xff\xff", 4);
  ASSERT_EQ(expected.size(), kAccountRecordSize);
  EXPECT_EQ(RecordBytes(r), expected);
}

TEST(AccountRecordTest, DecodeGivesBackWhatWasEncoded) {
  AccountRecord r;
  r.Name = std::string(30, 'N');
  r.Month = 12;
  r.Day = 31;
  r.Year = 2099;
  r.DayOfWeek = 6;
  r.Hour = 23;
  r.Minute = 59;
  r.Second = 58;
  r.Hundredths = 1;
  // The values sit where a 16-bit half or the sign could be lost. The four bytes of 0x12345678 all
  // differ, so swapped bytes or words would show.
  for (int32_t balance : {0, 1, 45, 32767, -32768, INT32_MAX, INT32_MIN, 0x12345678}) {
    r.Balance = balance;
    const AccountRecord back = DecodeAccountRecord(EncodeAccountRecord(r));
    EXPECT_EQ(back.Name, r.Name);
    EXPECT_EQ(back.Balance, balance);
    // Comparing the bytes covers the eight date and time fields at once.
    EXPECT_EQ(RecordBytes(back), RecordBytes(r));
  }
}

TEST(AccountRecordTest, NameIsCutToThirtyBothWays) {
  AccountRecord r;
  r.Name = std::string(40, 'x');
  const AccountBytes bytes = EncodeAccountRecord(r);
  EXPECT_EQ(bytes[0], 30);
  AccountBytes odd = bytes;
  odd[0] = 200;  // a length byte past the field
  EXPECT_EQ(DecodeAccountRecord(odd).Name, std::string(30, 'x'));
  odd[0] = 3;  // bytes past the length carry no meaning
  EXPECT_EQ(DecodeAccountRecord(odd).Name, "xxx");
}

TEST(AccountRecordTest, NewRecordIsEmptyAndStampedNow) {
  // The clock must be set before the record is made, since the stamp reads it at that moment.
  pt::SetDate(2026, 7, 3);
  pt::SetTime(9, 5, 7, 42);
  const AccountRecord r = NewAccountRecord();
  EXPECT_EQ(r.Name, "");
  EXPECT_EQ(r.Balance, 0);
  EXPECT_EQ(r.Month, 7);
  EXPECT_EQ(r.Day, 3);
  EXPECT_EQ(r.Year, 2026);
  EXPECT_EQ(r.DayOfWeek, 5);  // a Friday
  EXPECT_EQ(r.Hour, 9);
  EXPECT_EQ(r.Minute, 5);
  EXPECT_EQ(r.Second, 7);
  EXPECT_EQ(r.Hundredths, 42);
}

TEST(AccountRecordTest, NamesMatchIgnoringCaseOfLettersAndOuterBlanks) {
  struct Case {
    const char* a;
    const char* b;
    bool match;
  } cases[] = {
      {"JOHN SMITH", " john smith", true},
      {"John Smith  ", "JOHN SMITH", true},
      {"JOHN SMITH", "JOHN  SMITH", false},  // inner blanks count
      {"JOHN SMITH", "JOHN SMITHS", false},
      {"", "   ", true},
      {"\xe4ric", "\xc4RIC", false},  // only a to z have a case
      {"?old", "?OLD", true},
  };
  for (const Case& c : cases) EXPECT_EQ(NamesMatch(c.a, c.b), c.match) << c.a << " / " << c.b;
}

TEST(AccountRecordTest, StoredNamesMatchInPlaceAsNamesMatchDoes) {
  // Each name is tried against the whole list, itself included. The backquote and the brace are
  // the neighbours of a and z in ASCII, so a letter range off by one would show.
  const char* names[] = {"JOHN SMITH", " john smith", "John Smith  ", "JOHN  SMITH",
                         "JOHN SMITHS", "", "   ", "\xe4ric", "\xc4RIC", "?old", "?OLD",
                         "a{z`", "A{Z`", "  x  ", "X"};
  for (const char* stored : names) {
    AccountRecord r;
    r.Name = stored;
    const AccountBytes bytes = EncodeAccountRecord(r);
    for (const char* caller : names) {
      EXPECT_EQ(StoredNameMatches(bytes.data(), NameKey(caller)), NamesMatch(stored, caller))
          << stored << " / " << caller;
    }
  }
  // A length byte above 30 counts as 30: the 31st byte is not compared.
  AccountBytes bytes{};
  bytes[0] = 200;
  // The 31 bytes from offset 1 run into the month field at offset 31, so a missing cap would find
  // a 31st "q" to match.
  std::fill_n(bytes.begin() + 1, 31, 'q');
  EXPECT_TRUE(StoredNameMatches(bytes.data(), NameKey(std::string(30, 'Q'))));
  EXPECT_FALSE(StoredNameMatches(bytes.data(), NameKey(std::string(31, 'Q'))));
  // A caller's name longer than 255 characters is cut as NamesMatch cuts it.
  const std::string longName = std::string(260, ' ') + "BOB";
  EXPECT_EQ(StoredNameMatches(EncodeAccountRecord(AccountRecord{}).data(), NameKey(longName)),
            NamesMatch("", longName));
}

// One rule for both programs: the name's first character as it stands, so
// a blank before the "?" makes a name that can hold an account.
TEST(AccountRecordTest, FreeSlotIsANameWhoseFirstCharacterIsQuestionMark) {
  for (auto [name, free] : {std::pair{"?old", true}, {"?", true}, {"??", true}, {" ?old", false},
                            {"", false}, {"old?", false}}) {
    AccountRecord r;
    r.Name = name;
    EXPECT_EQ(NameMarksFreeSlot(name), free) << name;
    EXPECT_EQ(IsFreeSlot(r), free) << name;
    // The empty name is encoded with length 0, which the stored check must not take for a mark.
    EXPECT_EQ(StoredFreeSlot(EncodeAccountRecord(r).data()), free) << name;
  }
}

TEST(AccountRecordTest, AFreedAccountIsAFreeSlotWithNothingOnIt) {
  pt::SetDate(2026, 3, 7);
  pt::SetTime(9, 5, 59, 99);
  // The name " ?X" is not a free slot before, because of its blank, and keeps that blank behind
  // the new mark.
  for (auto [name, freed] : {std::pair<std::string, std::string>{"ANN", "?ANN"},
                             {" ?X", "? ?X"},
                             {std::string(30, 'N'), "?" + std::string(29, 'N')}}) {
    AccountRecord r = FixedTimeAccount(name, 45);
    FreeAccountSlot(r);
    EXPECT_EQ(r.Name, freed);
    EXPECT_TRUE(IsFreeSlot(r)) << name;
    EXPECT_EQ(r.Balance, 0);
    // FixedTimeAccount starts at 3 July with hundredths 25, so the month, day and hundredths show
    // that the stamp was renewed.
    EXPECT_EQ((std::array<uint16_t, 4>{r.Year, r.Month, r.Day, r.Hundredths}),
              (std::array<uint16_t, 4>{2026, 3, 7, 99}));
  }
}

}  // namespace
