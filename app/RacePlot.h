#pragma once
// A top view of a race: the racing line in grey and each racer's path in its own colour.
#include <string>
#include <vector>

#include "platform/math/Maths.h"

namespace app {

class RacePlot {
public:
    void Sample();  // one position per racer
    bool Write(const std::string& path) const;

private:
    struct Trail {
        std::string name;
        std::vector<engine::Vector3> points;
    };
    std::vector<Trail> trails_;
    std::vector<engine::Vector3> line_;
};

}  // namespace app
