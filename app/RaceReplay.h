#pragma once
// Replays kept in files, for `vanta race`: saving the race just run (--save-replay FILE),
// and playing a file back headless (--replay FILE), with --check reporting how far the
// bodies strayed from the recorded poses.
#include <string>

#include "app/Session.h"

namespace app {

// Writes the race the replay manager recorded. Returns the exit code (0, or 1 with a message).
int SaveRaceReplay(const std::string& path, bool quiet);

// Plays FILE once through on its track; the session options' seed is ignored (the file
// arranges the field itself). Returns the exit code: 2 for a file that is refused.
int PlayRaceReplay(const std::string& path, bool check, bool asJson, SessionOptions so);

// What --check asks of the gaps between the bodies and their recorded poses at normal
// speed; why these figures are what they are is next to their definition.
extern const double kReplayMeanGapTolerance;
extern const double kReplayCloseShare;

}  // namespace app
