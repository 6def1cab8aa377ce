// The door's texts as a caller receives them, byte for byte, for the tests
// to compare whole.
#pragma once

#include <string>

namespace e2e {

// From the start of the call up to the account lookup's blank lines.
inline std::string Greeting(const std::string& name) {
  return "\r\nVORTAN Time Bank Door - Version 3.1\r\n"
         "Checking to see if " + name + " has any time deposited ...\r\n"
         "\r\n"
         "\r\n\r\n";
}

// The greeting up to the checks of the board's node and system files.
inline std::string GreetingUpToTheChecks(const std::string& name) {
  return "\r\nVORTAN Time Bank Door - Version 3.1\r\n"
         "Checking to see if " + name + " has any time deposited ...\r\n";
}

// What the local screen shows when the board's node or system file, named
// `dosName`, cannot be read; then the door waits for Enter and ends.
inline std::string InstallProblem(const std::string& dosName) {
  return "An error has occurred\r\n"
         "\r\n"
         "BE SURE TO CHECK YOUR INSTALLATION OF THIS PROGRAM!\r\n"
         "Attempted to find " + dosName + "\r\n"
         "\r\n"
         "Possible problems are:\r\n"
         "\r\n"
         "There may have been trouble locating the environment variable SFPATH\r\n"
         "You may have forgotten to use the /P parameter\r\n"
         "You may have a corrupted SFDOORS file\r\n"
         "\r\n"
         "If all else fails:\r\n"
         "Contact the author of this program\r\n"
         "Let him know internal error K01S occurred for program 003\r\n"
         "\r\n"
         "Press ENTER to continue...";
}

inline const std::string kNoAccountYet =
    "\r\nWelcome to VORTAN - we note you have no account with us...\r\n\r\n";

inline const std::string kMenuOptions =
    "Select one of the following options:\r\n\r\n"
    "     <1>  Deposit time into bank\r\n"
    "     <2>  Withdraw time from the bank\r\n"
    "\r\n"
    "     <Q>  Quit - Return to BBS\r\n\r\n"
    "Enter Option: ";

// The whole menu; `before` comes between its first line end and the
// balance (the withdrawal window or the error of a half-given pair).
inline std::string Menu(const std::string& name, long balance, long minutesLeft,
                        const std::string& before = "") {
  return "\r\n" + before + name + " has " + std::to_string(balance) +
         " minutes saved in the bank...\r\n"
         "You have " + std::to_string(minutesLeft) + " minutes left\r\n" + kMenuOptions;
}

// A menu key as the door echoes it.
inline std::string Chosen(char key) { return std::string(1, key) + "\r\n\r\n\r\n"; }

// A typed answer as the door echoes it, Enter included (line feed, then
// carriage return).
inline std::string Echoed(const std::string& typed) { return typed + "\n\r"; }

inline std::string DepositHeader(long maxBalance, long balance, long limit) {
  return "This board has set a maximum bank account limit at " + std::to_string(maxBalance) +
         " minutes.\r\n"
         "You currently have " + std::to_string(balance) + " minutes stored on database\r\n"
         "You are able to store a maximum of " + std::to_string(limit) + " minutes...";
}

inline std::string DepositPrompt(long limit) {
  return "\r\n\r\nSpecify the number of minutes to deposit (ENTER = " + std::to_string(limit) +
         ") : ";
}

inline std::string WithdrawHeader(long limit) {
  return "You are able to withdraw a maximum of " + std::to_string(limit) + " minutes...";
}

inline std::string WithdrawPrompt(long limit) {
  return "\r\n\r\nSpecify the number of minutes to withdraw (ENTER = " + std::to_string(limit) +
         ") : ";
}

// What an accepted move of minutes shows: the account update's blank lines.
inline const std::string kAccountUpdated = "\r\n\r\n";

inline const std::string kNotANumber = "You did not enter a valid number!\r\n";
inline const std::string kTooHigh = "You specified too high a number!\r\n";
inline const std::string kKeepFive =
    "\r\nYou may not deposit all of your time;\r\nYou must keep at least 5 minutes.\r\n";

inline const std::string kQuit = "Q\r\n\r\n\r\nOne second please...\r\n";

// The modem hang-up: three Ctrl-A, then ATH.
inline const std::string kEscapeToModem = "\x01\x01\x01";
inline const std::string kHangUpCommand = "ATH\r";

}  // namespace e2e
