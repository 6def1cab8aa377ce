// The command line's start-up step: the DOS command tail, extended by the
// lines of the /cmdline file, shown under /DEBUG.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cmdlog/command_line.h"
#include "fileio/shared_text.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "util/host_path_text.h"
#include "util/io_result.h"
#include "util/local_screen.h"
#include "util/strings.h"

namespace {

constexpr uint8_t kDirectoryAttribute = 0x10;

// A drive or a directory separator before the file name.
bool HasDirectoryPart(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':') return true;
  return name.find_first_of("\\/") != std::string_view::npos;
}

bool IsPlainFile(const std::string& name) {
  platform::FoundFile found;
  return platform::FindFirst(name, found) == 0 && (found.attributes & kDirectoryAttribute) == 0;
}

std::vector<std::string> SplitList(std::string_view list, char separator) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(separator, start);
    if (end == std::string_view::npos) end = list.size();
    if (end > start) entries.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

// PATH written the DOS way holds ";" or begins with a drive ("C:\DOS");
// otherwise it is this host's list of directories separated by ":".
bool IsDosStylePath(std::string_view path) {
  if (path.find(';') != std::string_view::npos) return true;
  const bool letter = !path.empty() && ((path[0] >= 'A' && path[0] <= 'Z') ||
                                        (path[0] >= 'a' && path[0] <= 'z'));
  return letter && path.size() >= 2 && path[1] == ':';
}

std::string JoinDirectory(const std::string& directory, std::string_view name, char separator) {
  std::string joined = directory;
  const char last = joined.back();
  if (last != '\\' && last != '/' && last != ':') joined += separator;
  joined += name;
  return joined;
}

// The name as given when it has a directory part or is in the current
// directory, else the first match along PATH, else the name as given (its
// open then fails).
std::string SearchCommandFile(const std::string& name) {
  if (HasDirectoryPart(name) || IsPlainFile(name)) return name;
  const std::string path = platform::GetEnv("PATH");
  const bool dosStyle = IsDosStylePath(path);
  for (const std::string& directory : SplitList(path, dosStyle ? ';' : ':')) {
    const std::string candidate = JoinDirectory(directory, name, dosStyle ? '\\' : '/');
    if (IsPlainFile(candidate)) return candidate;
  }
  return name;
}

void WarnCommandLineCut() {
  ShowLocalLine();
  ShowLocalLine("WARNING - Limit of 255 characters exceeded building command line!");
  ShowLocalLine("Command line processed is:");
  ShowLocalLine(CommandLine);
  ShowLocalLine();
  ShowLocalLine();
  platform::Sound(900);
  platform::DelayMs(75);
  platform::NoSound();
  platform::DelayMs(5000);
}

void LoadCommandFile() {
  const CommandFileLoad load = AppendCommandFile();
  if (load.openResult != 0) {
    ShowLocalLine("Unable to find " + load.typedName + " anywhere in your PATH");
    if (SwitchPresent("/DEBUG")) ShowLocalLine(HostPathLine(load.name));
    ShowLocalLine("Press ENTER to continue");
    platform::ReadLine();
    return;
  }
  if (load.total > static_cast<int64_t>(kCommandLineMax)) WarnCommandLineCut();
}

}  // namespace

CommandFileLoad AppendCommandFile() {
  CommandFileLoad load;
  // What the line would hold without its cut (wide: a file may be long).
  load.total = static_cast<int64_t>(CommandLine.size());
  load.typedName = SwitchText("/cmdline");
  load.name = SearchCommandFile(load.typedName);
  SharedText file;
  AssignSharedText(file, load.name);
  ResetText(file);
  load.openResult = TakeIOResult();
  if (load.openResult != 0) return load;
  std::string line;
  while (!TextAtEnd(file)) {
    ReadTextLine(file, line, kMaxText);
    const std::size_t comment = line.find(';');
    if (comment != std::string::npos) line.erase(comment);
    line = TrimChar('R', ' ', line);
    if (line.empty()) continue;
    ++load.linesAdded;
    load.total += static_cast<int64_t>(line.size()) + 1;
    if (CommandLine.size() < kCommandLineMax) {
      CommandLine = CutText(CommandLine + " " + line, kCommandLineMax);
    }
  }
  CloseText(file);
  return load;
}

void InitCommandLine() {
  CommandLine = CutText(platform::CommandTail(), kCommandLineMax);
  if (!SwitchText("/cmdline").empty()) LoadCommandFile();
  if (SwitchPresent("/DEBUG")) {
    ShowLocalLine();
    ShowLocalLine("Command Line Length: " + NumberText(static_cast<int32_t>(CommandLine.size())));
    ShowLocalLine("Command Line: " + CommandLine);
    ShowLocalLine();
    platform::DelayMs(1000);
  }
}
