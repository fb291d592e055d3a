// Picking a session up again: a journal (or a plain list of spins) is replayed headless, and the
// inputs it leaves are what the resumed session's TForm1 starts from (FormOptions::resume).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/tform1.h"

namespace korvex::app {

// Called every few inputs while a long journal is replayed, and once with done == total at the end:
// inputs done, inputs in all.
using ReplayProgress = std::function<void(std::size_t done, std::size_t total)>;

struct ResumePlan {
  std::optional<SessionInputs> inputs = std::nullopt;  // absent when the journal cannot be resumed
  std::string error = {};                 // then: names the file and the line
  std::string warning = {};               // a last line cut short, left out
  std::string cutLine = {};               // that line's text (for FileJournal::append)
  std::vector<std::string> commands = {};  // the commands replayed, in order
  std::size_t fileLines = 0;               // lines of the file read (a last one without its newline too)
};

// Replays the journal at `path`. A last line without its newline (a crash mid-write) is left out
// with a warning; any other line korvex-replay refuses stops the resume.
ResumePlan planResumeFromJournal(const std::string& path, const ReplayProgress& progress = {});

// Replays a plain list of spin results (parseSpinList) as "spin N" commands.
ResumePlan planSessionFromSpins(const std::string& path, const ReplayProgress& progress = {});

// Replays commands already read; `source` and `lineNumbers` (one per command; when empty, the
// commands count from 1) name a refused one in the error.
ResumePlan replayCommands(std::vector<std::string> commands, const std::string& source,
                          const std::vector<int>& lineNumbers, const ReplayProgress& progress = {});

}  // namespace korvex::app
