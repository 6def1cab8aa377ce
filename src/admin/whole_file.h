// Files the board shows its callers, written whole: the new content made
// beside the file and renamed over it under a claim on it
// (platform::ReplaceHeldFile), so that a board showing it meanwhile reads
// the old file or the new one, never half of one.
#pragma once

#include <cstdint>
#include <string_view>

// Writes `content` as the whole of the file `name` (a DOS name or a host
// path), making it when it is missing (with its directory's owner and
// group, platform::CreateNewSharedFile). Where the directory cannot take
// the new file beside it, the file is rewritten through the claim instead.
// 0, or the DOS code of the step that failed, with the file as it was (a
// file made for this write is taken away again).
uint16_t WriteWholeFile(std::string_view name, std::string_view content);

// WriteWholeFile for a file that must never be seen half written, not even
// after a kill or a power cut: it is never rewritten in place (where no new
// file can be made beside it, platform::kAccessDenied and the file as it
// was), and a file made for this write holds `placeholder` until the new
// content is renamed onto it, so that a run killed in between leaves that
// rather than an empty file.
uint16_t ReplaceWholeFile(std::string_view name, std::string_view content,
                          std::string_view placeholder);
