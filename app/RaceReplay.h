#pragma once
// Replays kept in files, for `vanta race`: saving the race just run (--save-replay FILE),
// and playing a file back headless (--replay FILE), with --check reporting how far the
// bodies strayed from the recorded poses.
#include <string>

#include "app/Session.h"
#include "replay/ReplayFile.h"

namespace app {

// Reads a replay file; returns the one message that refuses it, or an empty text.
std::string ReadReplay(const std::string& path, Vanta::Recording& rec);
// In a running session: loads the recording's track with its field, puts the recording on
// the racers and starts playing it. Returns why it cannot, or an empty text.
std::string StartReplay(const Vanta::Recording& rec);

// Writes the race the replay manager recorded. Returns the exit code (0, or 1 with a message).
int SaveRaceReplay(const std::string& path, bool quiet);

// Plays FILE once through on its track, headless. Returns the exit code: 2 for a file that
// is refused, 1 when --check finds the bodies too far from their recorded poses.
int PlayRaceReplay(const std::string& path, bool check, bool asJson, SessionOptions so);

// What --check asks of the gaps between the bodies and their recorded poses at normal
// speed; why these figures are what they are is next to their definition.
extern const double kReplayMeanGapTolerance;
extern const double kReplayCloseShare;

}  // namespace app
