// One option word at a time, against the tool's table.
#include "util/long_options.h"

// Splits the word at its first "=", looks the left part up in the table and then settles where the
// value comes from. `at` must index an existing word and ends on the last word used, so the caller
// still steps past it.
OptionRead ReadLongOption(const std::vector<std::string>& words, std::size_t& at,
                          std::span<const LongOption> table, OptionWord& word,
                          std::string& error) {
  const std::string& text = words[at];
  const std::size_t equals = text.find('=');
  word = OptionWord{};
  word.name = text.substr(0, equals);
  for (const LongOption& option : table) {
    // The loop does not stop at a match, so of two entries with the same name the later one
    // counts.
    if (word.name == option.name) word.option = &option;
  }
  if (word.option == nullptr) return OptionRead::kUnknown;
  if (equals != std::string::npos) {
    if (!word.option->takesValue) {
      error = word.name + " takes no value";
      return OptionRead::kRefused;
    }
    // "--name=" gives an empty value without an error, and "--name=a=b" gives "a=b".
    word.value = text.substr(equals + 1);
  } else if (word.option->takesValue) {
    if (at + 1 >= words.size()) {
      error = word.name + " needs a value";
      return OptionRead::kRefused;
    }
    word.value = words[++at];
  }
  return OptionRead::kTaken;
}
