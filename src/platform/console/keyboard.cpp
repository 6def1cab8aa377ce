/*
 * Holds one queue of keys for the whole process and fills it from the standard input, from fed
 * bytes or from single queued keys. PollKeyboard drives the input: ReadStdin passes raw bytes to
 * FeedTerminalBytes, the shared translator turns them into keys, and a timeout then settles what
 * is still pending. Taking or flushing keys calls FollowRoom, which registers the wait source
 * again once there is room.
 */
#include "platform/console/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

#include "platform/clock.h"
#include "platform/wait.h"

namespace platform::console {

namespace {

std::deque<BiosKey> Keys;
KeyTranslator Translator;
bool ReadingStdin = false;
int StdinSource = -1;  // wait source id while the buffer has room

// Puts no limit on the queue: kKeyboardBufferKeys only decides whether another read starts. With
// 14 keys waiting, a read of 32 plain letters leaves 46.
void QueueAll(const std::vector<BiosKey>& keys) {
  for (const BiosKey& key : keys) Keys.push_back(key);
}

void StdinReady(void*) { PollKeyboard(); }

// Registered with the idle wait only while there is room, so a full buffer
// leaves the bytes in the stream and the wait does not spin on them.
void FollowRoom() {
  const bool wanted = ReadingStdin && Keys.size() < kKeyboardBufferKeys;
  if (wanted && StdinSource < 0) {
    StdinSource = AddWaitSource(WaitSource{STDIN_FILENO, POLLIN, StdinReady, nullptr});
  } else if (!wanted && StdinSource >= 0) {
    RemoveWaitSource(StdinSource);
    StdinSource = -1;
  }
}

void EndInput() {
  ReadingStdin = false;
  std::vector<BiosKey> keys;
  TranslateEndOfInput(Translator, keys);
  QueueAll(keys);
}

void ReadStdin() {
  while (ReadingStdin && Keys.size() < kKeyboardBufferKeys) {
    struct pollfd ready = {STDIN_FILENO, POLLIN, 0};
    // The zero timeout makes this a mere check, so a poll of the keyboard does not wait for
    // typing.
    const int polled = poll(&ready, 1, 0);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) break;
    char bytes[32];
    const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
    if (count > 0) {
      FeedTerminalBytes(std::string_view(bytes, static_cast<size_t>(count)));
    } else if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
      break;
    } else {
      // A count of zero is the end of input, and other errors are treated the same; ReadingStdin
      // turns false, which also ends this loop.
      EndInput();
    }
  }
  FollowRoom();
}

}  // namespace

void ResetKeyboard() {
  Keys.clear();
  Translator = KeyTranslator{};
  ReadingStdin = false;
  StdinSource = -1;  // the idle wait's reset drops its sources
}

void StartStdinKeyboard() {
  ReadingStdin = true;
  FollowRoom();
}

bool PollKeyboard() {
  ReadStdin();
  std::vector<BiosKey> keys;
  // Runs even when nothing was read, since a lone ESC becomes a key by the passing of time alone.
  TranslateTimeout(Translator, MonotonicMs(), keys);
  QueueAll(keys);
  if (TranslationPending(Translator)) WakeBy(TranslationDeadline(Translator));
  return !Keys.empty();
}

bool KeyboardInputEnded() { return !ReadingStdin && !TranslationPending(Translator); }

void QueueKey(BiosKey key) { Keys.push_back(key); }

bool TakeKey(BiosKey& key) {
  if (Keys.empty()) return false;
  key = Keys.front();
  Keys.pop_front();
  FollowRoom();
  return true;
}

bool PeekKey(BiosKey& key) {
  if (Keys.empty()) return false;
  key = Keys.front();
  return true;
}

void FlushKeys() {
  Keys.clear();
  FollowRoom();
}

void FeedTerminalBytes(std::string_view bytes) {
  std::vector<BiosKey> keys;
  TranslateInput(Translator, bytes, MonotonicMs(), keys);
  QueueAll(keys);
}

}  // namespace platform::console
