#pragma once
// A top view of a race: the track as it is built (road, verges, barriers, the start line)
// with the racing line, and each racer's path in its own colour, named in a legend. A
// respawn shows as a dotted jump from where the racer was taken to where it was put, and a
// racer's path ends where it finished (or was knocked out).
#include <string>
#include <vector>

#include "platform/math/Maths.h"

namespace Vanta {
class Statistics;
}

namespace app {

class RacePlot {
public:
    void Sample();  // one position per racer still racing
    void Respawned(const Vanta::Statistics* racer, const engine::Vector3& from, const engine::Vector3& to);
    bool Write(const std::string& path) const;

private:
    struct Trail {
        const Vanta::Statistics* racer = nullptr;
        std::string name;
        // Runs of positions; a respawn starts a new run, and the jump between two runs is
        // drawn dotted.
        std::vector<std::vector<engine::Vector3>> runs;
        bool done = false;  // finished or knocked out: no more points
    };
    struct Triangle {
        engine::Vector3 a, b, c;
        int kind;  // 0 road, 1 verge, 2 sand, 3 barrier, 4 start line
    };
    Trail& TrailOf(const Vanta::Statistics* racer);
    void ReadTrack();

    std::vector<Trail> trails_;
    std::vector<engine::Vector3> line_;
    std::vector<Triangle> track_;
    bool trackRead_ = false;
};

}  // namespace app
