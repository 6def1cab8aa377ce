// The two forms of the savers' bulletin, laid out line by line.
#include "admin/bulletin_text.h"

#include <algorithm>
#include <cstdio>

#include "admin/account_forms.h"

namespace {

constexpr std::size_t kWidth = 79;
constexpr std::size_t kMargin = 8;
constexpr std::size_t kRankColumn = 4;
constexpr std::size_t kNameColumn = 30;
constexpr std::size_t kMinutesColumn = 10;
constexpr std::size_t kDateColumn = 11;
constexpr std::size_t kGap = 2;
constexpr std::size_t kTableWidth =
    kRankColumn + kGap + kNameColumn + kGap + kMinutesColumn + kGap + kDateColumn;
static_assert(kMargin + kTableWidth <= kWidth);

constexpr std::string_view kTitle = "THE TIME BANK'S BIGGEST SAVERS";

// Code page 437 from 80h up in plain ASCII: an accented letter as its
// letter, a sign as the nearest ASCII sign, a line or shade as ".".
constexpr std::string_view kPlainStandIns =
    "CueaaaaceeeiiiAA"  // 80h
    "EaAooouuyOUcLYPf"  // 90h
    "aiounNao?--..!<>"  // A0h
    "................................................"  // B0h to DFh
    "asGpSsutFOOd.fe."  // E0h
    "=+><../~o..vn2. ";  // F0h
static_assert(kPlainStandIns.size() == 128);

// The ANSI form's colours.
constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kTitleColour = "\x1b[1;33;44m";  // bright yellow on blue
constexpr std::string_view kRuleColour = "\x1b[0;34m";      // blue
constexpr std::string_view kHeadingColour = "\x1b[1;37m";   // bright white
constexpr std::string_view kRankColour = "\x1b[0;36m";      // cyan
constexpr std::string_view kFirstColour = "\x1b[1;33m";     // bright yellow: the biggest saver
constexpr std::string_view kNameColour = "\x1b[1;32m";      // bright green
constexpr std::string_view kMinutesColour = "\x1b[1;37m";   // bright white
constexpr std::string_view kDateColour = "\x1b[0;37m";      // grey
constexpr std::string_view kSummaryColour = "\x1b[0;36m";   // cyan

constexpr char kDoubleRule = '\xcd';  // code page 437's double horizontal line
constexpr char kSingleRule = '\xc4';  // and its single one

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// The name's bytes, one column each: controls as ".", and for the plain
// form bytes above 127 by their stand-ins.
std::string NameForScreen(std::string_view name, bool plain) {
  std::string shown;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsControl(byte)) {
      shown += '.';
    } else if (plain && byte >= 0x80) {
      shown += kPlainStandIns[byte - 0x80];
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Centred(std::string_view text, std::size_t width) {
  const std::string cut(text.substr(0, width));
  const std::size_t left = (width - cut.size()) / 2;
  return std::string(left, ' ') + cut + std::string(width - cut.size() - left, ' ');
}

std::string Margin() { return std::string(kMargin, ' '); }

std::string SaverDate(const AccountRecord& r) { return ChangeStamp(r).substr(0, 10); }

std::string Summary(const BulletinFacts& facts) {
  const std::string accounts =
      std::to_string(facts.accounts) + (facts.accounts == 1 ? " account" : " accounts");
  return "As of " + facts.asOf + ": " + accounts + ", " + std::to_string(facts.minutes) +
         " minutes banked in all";
}

// One form, line by line: the title, a rule, the heading, a row a saver
// (or the word that there is none), a rule, the summary.
struct Form {
  bool plain = false;
  std::string_view lineEnd;
  std::string text;

  void Colour(std::string_view sequence) {
    if (!plain) text += sequence;
  }
  void EndLine() {
    if (plain) {
      while (!text.empty() && text.back() == ' ') text.pop_back();
    }
    Colour(kReset);
    text += lineEnd;
  }
  void Rule(char ansiRule, char plainRule) {
    text += Margin();
    Colour(kRuleColour);
    text += std::string(kTableWidth, plain ? plainRule : ansiRule);
    EndLine();
  }
};

std::string Bulletin(const BulletinFacts& facts, bool plain, std::string_view lineEnd) {
  Form f{plain, lineEnd, {}};
  if (!plain) f.text += "\x1b[0m\x1b[2J\x1b[H";
  f.text += Margin();
  f.Colour(kTitleColour);
  f.text += Centred(kTitle, kTableWidth);
  f.EndLine();
  f.Rule(kDoubleRule, '=');
  f.text += Margin();
  f.Colour(kHeadingColour);
  f.text += Padded("Rank", kRankColumn + kGap) + Padded("Caller", kNameColumn + kGap) +
            RightAligned("Minutes", kMinutesColumn) + std::string(kGap, ' ') + "Last change";
  f.EndLine();
  if (facts.savers.empty()) {
    f.text += Margin() + Padded("", kRankColumn + kGap);
    f.Colour(kNameColour);
    f.text += "No minutes are banked yet.";
    f.EndLine();
  }
  for (std::size_t i = 0; i < facts.savers.size(); ++i) {
    const AccountRecord& r = facts.savers[i];
    f.text += Margin();
    f.Colour(kRankColour);
    f.text += RightAligned(std::to_string(i + 1) + ".", kRankColumn) + std::string(kGap, ' ');
    f.Colour(i == 0 ? kFirstColour : kNameColour);
    f.text += Padded(NameForScreen(r.Name, plain), kNameColumn) + std::string(kGap, ' ');
    f.Colour(kMinutesColour);
    f.text += RightAligned(std::to_string(r.Balance), kMinutesColumn) + std::string(kGap, ' ');
    f.Colour(kDateColour);
    f.text += SaverDate(r);
    f.EndLine();
  }
  f.Rule(kDoubleRule, '=');
  f.Colour(kSummaryColour);
  f.text += Centred(Summary(facts), kWidth);
  f.EndLine();
  return f.text;
}

}  // namespace

BulletinFacts BiggestSavers(const std::vector<AccountRecord>& records, int top) {
  BulletinFacts facts;
  std::vector<const AccountRecord*> savers;
  for (const AccountRecord& r : records) {
    if (IsFreeSlot(r)) continue;
    ++facts.accounts;
    facts.minutes += r.Balance;
    if (r.Balance > 0) savers.push_back(&r);
  }
  std::stable_sort(savers.begin(), savers.end(),
                   [](const AccountRecord* a, const AccountRecord* b) { return a->Balance > b->Balance; });
  savers.resize(std::min(savers.size(), static_cast<std::size_t>(std::max(top, 0))));
  for (const AccountRecord* r : savers) facts.savers.push_back(*r);
  return facts;
}

std::string AnsiBulletin(const BulletinFacts& facts) { return Bulletin(facts, false, "\r\n"); }

std::string AsciiBulletin(const BulletinFacts& facts, std::string_view lineEnd) {
  return Bulletin(facts, true, lineEnd);
}
