// Long options as the companion tools read them from their command lines:
// "--name VALUE" or "--name=VALUE", each looked up by its whole name in the
// tool's table and never by a prefix, so that an option added later never
// changes what an abbreviation used to mean. Which words are options, what
// an unknown name is told and what each option does are the tool's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct LongOption {
  const char* name;  // as typed: "--bank" (or a short spelling such as "-h")
  uint32_t tag;      // the tool's own mark for it
  bool takesValue;   // a value inline after "=" or in the next word
};

enum class OptionRead {
  kTaken,    // a name of the table, with its value if it takes one
  kUnknown,  // a name the table does not hold
  kRefused,  // a value missing, or given to an option that takes none
};

struct OptionWord {
  const LongOption* option = nullptr;  // kTaken: its entry in the table
  std::string name;                    // the name as typed, before any "="
  std::string value;                   // kTaken: its value ("" for none)
};

// Reads the option in words[at] against `table`: its name is the word up
// to the first "=", the value what follows "=" or, for an option that
// takes one, else the next word, whatever it is (`at` then moves onto it).
// kUnknown with `word.name` set when the table lacks the name; kRefused
// with `error` ("--sort needs a value", "--repair takes no value") for a
// value missing at the end of the words or given to an option that takes
// none.
OptionRead ReadLongOption(const std::vector<std::string>& words, std::size_t& at,
                          std::span<const LongOption> table, OptionWord& word,
                          std::string& error);
