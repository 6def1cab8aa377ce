// Text files that other programs use at the same time: the door
// information file, the activity log, the command file.
//
// A SharedText is opened through the DOS handle operations (dos_handles.h)
// with an explicit sharing mode, appended to at the end-of-text mark
// (byte 26), and buffered in 128-byte blocks. The low level
// (AssignSharedText .. CloseSharedText, SeekTextEnd) moves blocks; the text
// layer below it (ResetText .. CloseText) reads and writes lines, the way
// the run time's text files with I/O checking off did:
//
// - an open leaves its result pending (util/io_result.h: 0, or the DOS
//   code); the caller takes it with TakeIOResult;
// - a line or text operation on a file not open for it leaves
//   platform::kFileNotOpenForInput (104) or platform::kFileNotOpenForOutput
//   (105) pending and does nothing; a close of a file not open leaves
//   platform::kFileNotOpen (103);
// - a read, write, seek or close that the host fails after a successful
//   open ends the program with the run-time error exit:
//   platform::kDiskReadError (100) for a failed read,
//   platform::kDiskWriteError (101) for a failed write, the DOS code for a
//   failed seek or close.
//
// Input lines end at CR LF, CR or LF; a byte 26 or the end of the file ends
// the text. Output reaches the file when 128 bytes are collected and at
// close, not at the end of each line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr uint16_t kTextBufferSize = 128;
constexpr uint8_t kEndOfText = 26;  // Ctrl-Z

enum class TextMode : uint8_t { kClosed, kInput, kOutput, kAppend };

struct SharedText;
using TextStep = uint16_t (*)(SharedText& f);

struct SharedText {
  int16_t handle = -1;                  // DOS handle; -1 when not open
  TextMode mode = TextMode::kClosed;     // what the next open does; after an append open, Output
  uint16_t bufferSize = kTextBufferSize;
  uint16_t bufferPosition = 0;          // next byte to take (input) or bytes collected (output)
  uint16_t bufferEnd = 0;               // valid bytes in the buffer (input)
  uint8_t buffer[kTextBufferSize] = {};
  std::string name;                     // any length the host takes; c_str() is NUL-terminated
  TextStep openStep = nullptr;          // OpenSharedText
  TextStep readWriteStep = nullptr;     // FillSharedText (input) or DrainSharedText (output)
  TextStep flushStep = nullptr;         // nothing
  TextStep closeStep = nullptr;         // CloseSharedText
  bool atEnd = false;                   // input met byte 26 or the end of the file
};

// Makes `f` a closed shared text file for `name`.
void AssignSharedText(SharedText& f, std::string_view name);

// Opens `f` as its mode says (Input: read deny-none; Output: create or
// empty; Append: read-write at the end-of-text mark, created with
// create-new when missing). Returns 0, or the DOS error code with the file
// left closed. An append never empties an existing file.
uint16_t OpenSharedText(SharedText& f);

// Reads the next block; the end of the file is a block of 0 bytes. Ends
// the program with platform::kDiskReadError on a failed read. Returns 0.
uint16_t FillSharedText(SharedText& f);

// Writes the collected bytes. Ends the program with
// platform::kDiskWriteError on a failed write. Returns 0.
uint16_t DrainSharedText(SharedText& f);

// Closes the handle (collected output must be drained first). Ends the
// program with the DOS code on a failed close. Returns 0.
uint16_t CloseSharedText(SharedText& f);

// Sets the handle's position to the first byte 26 of the file's last
// 128-byte block, or to the end of the file when that block holds none.
// Ends the program on a failed seek (its DOS code) or read
// (platform::kDiskReadError); `name` tells which file.
void SeekTextEnd(int16_t handle, std::string_view name = {});

// SeekTextEnd for a caller that goes on when it fails: 0, or the DOS code
// of the failed seek (platform::kDiskReadError for a failed read), the
// position then unknown.
uint16_t FindTextEnd(int16_t handle);

// The text layer. The opens leave their result pending.
void ResetText(SharedText& f);    // open for input
void RewriteText(SharedText& f);  // create or empty, open for output
void AppendText(SharedText& f);   // open for output at the end-of-text mark

// Reads the next line without its line end into `line`, keeping at most
// `maxLength` characters (the rest of the line is skipped). At the end of
// the text `line` is empty.
void ReadTextLine(SharedText& f, std::string& line, std::size_t maxLength = 255);

// True when the input has no more characters (the end of the file or a
// byte 26 is next). True too for a file not open for input
// (platform::kFileNotOpenForInput pending).
bool TextAtEnd(SharedText& f);

// Collects `text`, writing full blocks as they fill.
void WriteText(SharedText& f, std::string_view text);
// Collects `text` and CR LF.
void WriteTextLine(SharedText& f, std::string_view text = {});

// Drains collected output, closes, and sets the mode to Closed.
void CloseText(SharedText& f);
