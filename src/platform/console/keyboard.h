// The BIOS keyboard buffer: keys as (character, scan code) pairs, fed by
// the test platform or by the bytes of the standard input, which are read
// through the idle wait and translated as terminals send them.
#pragma once

#include <string_view>

#include "platform/console/key_translation.h"

namespace platform::console {

// The buffer's size on a PC: the standard input is not read further while
// this many keys wait.
constexpr size_t kKeyboardBufferKeys = 15;

// An empty buffer at the end of its input (nothing is read).
void ResetKeyboard();

// From now on the standard input feeds the buffer.
void StartStdinKeyboard();

// Reads what the standard input has ready and takes a lone ESC whose time
// has come; asks the idle wait to wake when a lone ESC will be due. True
// when a key waits.
bool PollKeyboard();

// True when no more keys can come than those already waiting.
bool KeyboardInputEnded();

void QueueKey(BiosKey key);
bool TakeKey(BiosKey& key);
bool PeekKey(BiosKey& key);
void FlushKeys();

// Bytes as if they came from the standard input now.
void FeedTerminalBytes(std::string_view bytes);

}  // namespace platform::console
