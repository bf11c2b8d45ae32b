#pragma once
// A particle effect (nitro flames, skid smoke, dust). Gameplay only switches it on and
// off and bursts particles; the desktop backend draws the particles, the headless one only
// counts them.
//
// Automatic emission: while playing and `emit` is set, emissionRate particles per second
// of game time. Emit(n) bursts n at once whether or not it plays. Each particle lives
// startLifetime seconds; at most maxParticles live at once (extra ones are not made).
#include <cstdint>
#include <vector>

#include "platform/core/Core.h"

namespace engine {

class ParticleEmitter : public Component {
public:
    bool emit = true;              // automatic emission on/off
    float emissionRate = 10.f;     // particles per second while emitting
    float startLifetime = 1.f;     // seconds
    float startSpeed = 5.f;        // metres per second
    float startSize = 1.f;         // metres
    Color startColor = Color::white;
    int maxParticles = 1000;
    bool autoplay = true;

    void OnCreate() override;
    void OnFrame() override;

    void Emit(int count);
    void Play();
    void Stop();   // no more automatic emission; live particles run out
    void Clear();  // removes the live particles
    bool playing() const { return playing_; }
    int particleCount() const;                      // live particles
    int64_t totalEmitted() const { return total_; }  // every particle made since creation
    // Ages in seconds of up to `capacity` live particles, youngest first (for drawing);
    // returns how many were written.
    int LiveAges(float* ages, int capacity) const;

    BOOST_DESCRIBE_CLASS(ParticleEmitter, (Component),
                         (emit, emissionRate, startLifetime, startSpeed, startSize, startColor, maxParticles, autoplay),
                         (), ())

private:
    void Expire() const;
    void Add(int count);
    struct Batch {
        double dies;
        int count;
    };
    mutable std::vector<Batch> live_;  // oldest first
    mutable int liveCount_ = 0;
    double owed_ = 0;  // fraction of a particle of automatic emission carried over
    int64_t total_ = 0;
    bool playing_ = false;
};

}  // namespace engine
