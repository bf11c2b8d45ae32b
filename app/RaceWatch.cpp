#include "app/RaceWatch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/JsonText.h"
#include "app/RaceRunner.h"
#include "platform/physics/RigidBody.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "race/WaypointCircuit.h"

namespace app {

namespace {

constexpr double kTraceEvery = 0.1;  // s of race time between two lines of a racer
constexpr float kStopSpeed = 1.f;    // m/s; slower than this for kStopSeconds is a stop
constexpr float kStopSeconds = 3.f;
constexpr double kStopGrace = 5.0;   // s after GO before stops count: the grid pulls away

bool Through(const Vanta::Statistics& s) { return s.finishedRace || s.knockedOut; }

}  // namespace

void RaceWatch::BeginFrame(const Vanta::RaceManager& race) {
    const double now = engine::Clock::nowPrecise();
    if (!go_ && race.raceStarted) {
        go_ = true;
        goAt_ = now;
        nextSample_ = 0;
    }
    sampleNow_ = false;
    if (!go_) return;
    sinceGo_ = now - goAt_;
    afterStopGrace_ = sinceGo_ >= kStopGrace;
    // The first frame at or past each tenth of a second; a slow frame rate skips none.
    if (sinceGo_ + 1e-6 >= nextSample_) {
        sampleNow_ = true;
        while (nextSample_ <= sinceGo_ + 1e-6) nextSample_ += kTraceEvery;
    }
}

void RaceWatch::Racer(Vanta::Statistics& s, const Vanta::ProgressTracker* tracker) {
    if (!go_) return;
    Watched& w = racers_[&s];
    if (!w.self) w.self = &s;
    const engine::RigidBody* body = s.Get<engine::RigidBody>();
    const float speed = body ? engine::Magnitude(body->velocity()) : 0.f;
    const Vanta::WaypointCircuit* line = tracker ? tracker->circuit() : nullptr;
    const float length = line ? line->Length() : 0.f;
    const float progress = tracker ? tracker->progressDistance : 0.f;
    const float along = length > 0 ? progress - std::floor(progress / length) * length : 0.f;

    // A stop: one spell under the stop speed that lasts long enough, counted once.
    if (closing_) {
        // The frame was measured already.
    } else if (afterStopGrace_ && !Through(s) && speed < kStopSpeed) {
        if (w.slowFor == 0) w.stopFrom = along;
        w.slowFor += engine::Clock::frameDelta();
        if (!w.stopCounted && w.slowFor >= kStopSeconds) {
            w.stopCounted = true;
            w.stopsAt.push_back(w.stopFrom);
        }
    } else {
        w.slowFor = 0;
        w.stopCounted = false;
    }

    if (!sampleNow_) return;
    // The racer ranked first, once it has a lap behind it: a change of it is a lead change.
    if (s.rank == 1 && &s != leader_) {
        if (leader_ && s.lap >= 2) ++leadChanges_;
        leader_ = &s;
    }
    if (!trace_) return;
    const engine::Vector3 p = s.transform().position();
    float offset = 0;
    if (tracker) {
        // Across the racing line at the racer's progress point, to its right positive.
        const Vanta::RoutePoint& at = tracker->progressPoint;
        const engine::Vector3 right = engine::Normalized(engine::Cross(engine::Vec3::up, at.direction));
        offset = engine::Dot(p - at.position, right);
    }
    const char* contact = s.contacts.racer > w.racerSeen       ? "\"racer\""
                          : s.contacts.barrier > w.barrierSeen ? "\"barrier\""
                                                               : "null";
    w.racerSeen = s.contacts.racer;
    w.barrierSeen = s.contacts.barrier;
    char numbers[384];
    std::snprintf(numbers, sizeof numbers,
                  "\"x\": %.3f, \"y\": %.3f, \"z\": %.3f, \"speed\": %.3f, \"rank\": %d, \"lap\": %d, \"progress\": %.2f, "
                  "\"offset\": %.3f, \"contact\": %s}\n",
                  p.x, p.y, p.z, speed, s.rank, s.lap, progress, offset, contact);
    char t[48];
    std::snprintf(t, sizeof t, "{\"t\": %.2f, \"racer\": ", sinceGo_);
    *trace_ << t << JsonText(s.racerDetails.racerName) << ", " << numbers;
}

bool RaceWatch::Close() {
    if (!go_ || sampleNow_ || !trace_) return false;
    sampleNow_ = closing_ = true;
    return true;
}

void RaceWatch::Finished(const Vanta::Statistics& s) {
    if (!go_) return;
    Watched& w = racers_[&s];
    if (w.finishedAt < 0) w.finishedAt = engine::Clock::nowPrecise() - goAt_;
}

void RaceWatch::Fill(const Vanta::Statistics& s, RacerRecord& r) const {
    const auto it = racers_.find(&s);
    r.hardContacts = s.contacts.hard;
    r.barrierContacts = s.contacts.barrier;
    r.racerContacts = s.contacts.racer;
    if (it == racers_.end()) return;
    r.stopsAt = it->second.stopsAt;
}

void RaceWatch::Fill(RaceResult& result) const {
    result.leadChanges = leadChanges_;
    // First to last across the line, of those who finished (a knockout finishes one).
    double first = -1, last = -1;
    int finishers = 0;
    for (const auto& [stats, w] : racers_) {
        if (w.finishedAt < 0 || !w.self || w.self->knockedOut) continue;
        ++finishers;
        first = first < 0 ? w.finishedAt : std::min(first, w.finishedAt);
        last = std::max(last, w.finishedAt);
    }
    result.spreadSeconds = finishers >= 2 ? last - first : -1;
}

}  // namespace app
