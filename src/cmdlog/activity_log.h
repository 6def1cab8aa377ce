// The activity log: one line appended per notable step of a call, each by
// its own open, write and close, so that every node can share one log.
//
// Lines in the log named by /LOG= are indented by eight blanks; when that
// log cannot be opened (or stays busy with another node past the retry
// period) the line goes unindented to FallbackLog. /NOLOG turns logging
// off: no file is touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr std::size_t kLogPathMax = 128;
constexpr std::string_view FallbackLog = "C:\\PRIVATE.LOG";

// The log file's path as typed after /LOG=, at most 128 characters; set by
// SetUpLog, empty under /NOLOG without /LOG=.
extern std::string LogPath;

// The start-up step: first the host's log (platform/syslog.h) as
// VORTAN_SYSLOG sets it, with an exit step that sends its last message
// ("call ended: " how, as platform::NoteEnding has it, and the exit code).
// Then, without /LOG= (with a value) and without /NOLOG, it shows how to
// name the log, sounds the alarm, waits up to 32 s for a key and ends the
// program with 0. Otherwise sets LogPath, and from then on
// every open that refuses a link another user planted logs
// ".   Link refused: " and the file's name (for the log itself, in the
// fallback).
void SetUpLog();

// Who the lines are about, for the host's log, whose every message begins
// "node N, NAME: " ("node ?, ?: " until this is called).
void SetLogCaller(int node, std::string_view name);

// Appends `text` (at most 255 characters) as one line, and sends it to the
// host's log when VORTAN_SYSLOG is set (there without a leading ".   ",
// also under /NOLOG). Its control
// characters are written as ^@ to ^_ and ^? (VisibleControls), so that no
// name, path or value from outside can end the line early or put an escape
// sequence into the log; the line ends with CR LF. A busy log (another
// node appending: a sharing conflict) is retried as the bounded retrying
// open does, for the log and then for the fallback. A fallback that cannot
// be opened, and any failed write or close, ends the program with the
// run-time error exit.
void LogLine(std::string_view text);

// Under /DEBUG, logs why the file `name` was not opened:
// ".   NAME (host path PATH): " and the DOS error text of `result`.
void LogOpenFailure(std::string_view name, uint16_t result);

// Whether LogLine could append to `name` now: the file opened as LogLine
// opens it (read-write, busy results retried as LogLine retries them) and
// closed again, so that nothing changes; a missing file is not made.
// Gives 0, platform::kFileNotFound for a file not there yet, or the DOS
// code of the open.
uint16_t LogOpens(std::string_view name);

// The bytes LogLine writes for `text`: eight blanks first when `indented`
// (the log named by LogPath; not the fallback), the text cut to 255
// characters with its control characters made visible, CR LF.
std::string LogFileLine(std::string_view text, bool indented);

// `repeats` warbles (0 counts as 1), `pauseMs` apart; with `stopOnKey` a
// key waiting on the local keyboard ends it early.
void AlarmSound(uint16_t low, uint16_t high, uint32_t pauseMs, uint8_t repeats, bool stopOnKey);

// Five times: the tone swept from `low` up to `high` in 1 Hz steps, down,
// up and down again; then silence.
void Warble(uint16_t low, uint16_t high);
