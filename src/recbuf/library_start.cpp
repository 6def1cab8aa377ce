// The record library's start-up step: it notes the text attribute the
// program started with and answers the hidden version query.
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/environment.h"
#include "recbuf/library_report.h"

namespace {

// The query word, kept only scrambled: each byte exclusive-or the next
// byte of the key, round and round.
constexpr uint8_t kScrambledQuery[4] = {0x1D, 0x04, 0x11, 0x04};
constexpr uint8_t kQueryKey[3] = {0x56, 0x52, 0x54};

uint8_t StartAttribute = 7;  // a PC's attribute at start

std::string UnscrambledQuery() {
  std::string word;
  for (std::size_t i = 0; i < sizeof kScrambledQuery; ++i) {
    word.push_back(static_cast<char>(kScrambledQuery[i] ^ kQueryKey[i % sizeof kQueryKey]));
  }
  return word;
}

// The characters up to the first blank or control character, after any
// leading ones.
std::string FirstWord(std::string_view tail) {
  std::size_t start = 0;
  while (start < tail.size() && static_cast<uint8_t>(tail[start]) <= ' ') ++start;
  std::size_t end = start;
  while (end < tail.size() && static_cast<uint8_t>(tail[end]) > ' ') ++end;
  return std::string(tail.substr(start, end - start));
}

}  // namespace

uint8_t LibraryStartAttribute() { return StartAttribute; }

void InitRecordLibrary() {
  StartAttribute = platform::TextAttribute();
  if (FirstWord(platform::CommandTail()) == UnscrambledQuery()) {
    platform::ConsoleWrite("K_IO version 1.0\r\n");
  }
}
