// The line level of shared text files, over their block steps: opens that
// leave their result pending, line reads, the end test, text and line
// writes, close.
#include "fileio/shared_text.h"
#include "platform/dos_codes.h"
#include "util/io_result.h"

namespace {

constexpr int kNoByte = -1;

void OpenAs(SharedText& f, TextMode mode) {
  if (f.mode != TextMode::kClosed) CloseText(f);
  if (f.openStep == nullptr) f.openStep = OpenSharedText;
  f.mode = mode;
  const uint16_t result = f.openStep(f);
  if (result != 0) {
    f.mode = TextMode::kClosed;
    f.handle = -1;
  }
  SetIOResult(result);
}

// The next input byte without taking it; kNoByte at the end of the text
// (the end of the file, or a byte 26, which is left in place).
int PeekByte(SharedText& f) {
  if (f.atEnd) return kNoByte;
  if (f.bufferPosition >= f.bufferEnd) {
    f.readWriteStep(f);
    if (f.bufferEnd == 0) {
      f.atEnd = true;
      return kNoByte;
    }
  }
  const uint8_t byte = f.buffer[f.bufferPosition];
  if (byte == kEndOfText) {
    f.atEnd = true;
    return kNoByte;
  }
  return byte;
}

}  // namespace

void ResetText(SharedText& f) { OpenAs(f, TextMode::kInput); }
void RewriteText(SharedText& f) { OpenAs(f, TextMode::kOutput); }
void AppendText(SharedText& f) { OpenAs(f, TextMode::kAppend); }

void ReadTextLine(SharedText& f, std::string& line, std::size_t maxLength) {
  line.clear();
  if (f.mode != TextMode::kInput) {
    SetIOResult(platform::kFileNotOpenForInput);
    return;
  }
  for (;;) {
    const int byte = PeekByte(f);
    if (byte == kNoByte) return;
    ++f.bufferPosition;
    if (byte == '\n') return;
    if (byte == '\r') {
      if (PeekByte(f) == '\n') ++f.bufferPosition;
      return;
    }
    if (line.size() < maxLength) line.push_back(static_cast<char>(byte));
  }
}

bool TextAtEnd(SharedText& f) {
  if (f.mode != TextMode::kInput) {
    SetIOResult(platform::kFileNotOpenForInput);
    return true;
  }
  return PeekByte(f) == kNoByte;
}

void WriteText(SharedText& f, std::string_view text) {
  if (f.mode != TextMode::kOutput) {
    SetIOResult(platform::kFileNotOpenForOutput);
    return;
  }
  for (const char c : text) {
    f.buffer[f.bufferPosition++] = static_cast<uint8_t>(c);
    if (f.bufferPosition >= f.bufferSize) f.readWriteStep(f);
  }
}

void WriteTextLine(SharedText& f, std::string_view text) {
  WriteText(f, text);
  WriteText(f, "\r\n");
}

void CloseText(SharedText& f) {
  if (f.mode == TextMode::kClosed) {
    SetIOResult(platform::kFileNotOpen);
    return;
  }
  if (f.mode == TextMode::kOutput) f.readWriteStep(f);
  f.closeStep(f);
  f.mode = TextMode::kClosed;
  f.handle = -1;
}
