#pragma once
// What a tuner reads off a race as it runs. Every 0.1 s of race time from GO it can write
// one line per racer (the trace: where it is, how fast, its rank and lap, how far along the
// racing line and how far off it, what it touched since the line before), and it measures
// the figures a sweep judges the racing by: stops (under 1 m/s for 3 s or more, from 5 s
// after GO until the racer is through), the first-to-last spread, lead changes after
// lap 1 and hard contacts. It only reads the race: a traced race is the same race.
#include <map>
#include <ostream>
#include <vector>

#include "platform/core/Core.h"

namespace Vanta {
class ProgressTracker;
class RaceManager;
class Statistics;
}  // namespace Vanta

namespace app {

struct RaceResult;
struct RacerRecord;

class RaceWatch {
public:
    // `trace` may be null: the figures are measured all the same.
    explicit RaceWatch(std::ostream* trace) : trace_(trace) {}

    // Once a frame: the race, then every racer of the field in a fixed order.
    void BeginFrame(const Vanta::RaceManager& race);
    void Racer(Vanta::Statistics& racer, const Vanta::ProgressTracker* tracker);
    // After the race's last frame: a last line for every racer (call Racer for each), when
    // that frame had none.
    bool Close();
    // A racer crossed the line to finish.
    void Finished(const Vanta::Statistics& racer);

    void Fill(const Vanta::Statistics& racer, RacerRecord& record) const;
    void Fill(RaceResult& result) const;

private:
    struct Watched {
        float slowFor = 0;    // s below the stop speed, this spell
        bool stopCounted = false;
        std::vector<float> stopsAt;  // m into the lap where each stop began
        float stopFrom = 0;          // m into the lap where this spell began
        engine::Ref<Vanta::Statistics> self;
        int barrierSeen = 0, racerSeen = 0;  // the contact counts at the last trace line
        double finishedAt = -1;              // s since GO when it crossed the line to finish
    };

    std::ostream* trace_;
    std::map<const Vanta::Statistics*, Watched> racers_;
    bool go_ = false, sampleNow_ = false, afterStopGrace_ = false, closing_ = false;
    double goAt_ = 0, nextSample_ = 0, sinceGo_ = 0;
    const Vanta::Statistics* leader_ = nullptr;
    int leadChanges_ = 0;
};

}  // namespace app
