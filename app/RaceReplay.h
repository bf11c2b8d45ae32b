#pragma once
// Replays kept in files, for `vanta race`: saving the race just run (--save-replay FILE),
// and playing a file back headless (--replay FILE), or running its race again and comparing
// every frame (--check).
#include <string>

#include "app/Session.h"
#include "replay/ReplayFile.h"

namespace app {

// Reads a replay file; returns the one message that refuses it, or an empty text.
std::string ReadReplay(const std::string& path, Vanta::Recording& rec);
// In a running session: loads the recording's track with its field, puts the recording on
// the racers and starts playing it. Returns why it cannot, or an empty text.
std::string StartReplay(const Vanta::Recording& rec);

struct RaceOptions;

// Takes the race the replay manager recorded, with how it was run (`o`). Returns why there
// is nothing to take, or an empty text.
std::string TakeRaceRecording(const RaceOptions& o, Vanta::Recording& rec);
// Writes the race the replay manager recorded. Returns the exit code (0, or 1 with a message).
int SaveRaceReplay(const std::string& path, bool quiet, const RaceOptions& o);

// Plays FILE once through on its track, headless; with `check` runs its race again instead
// (see CheckRaceReplay). Returns the exit code: 2 for a file that is refused.
int PlayRaceReplay(const std::string& path, bool check, bool asJson, SessionOptions so);

// Runs the recorded race again from the seed and options the file holds and compares every
// frame of every racer with the recording; exit code 0 when all are the same, 1 with the
// first frame that differs. contentPath: the content folder to race on (empty: the default).
int CheckRaceReplay(const std::string& path, const Vanta::Recording& rec, bool asJson, const std::string& contentPath = {});

}  // namespace app
