/*
 * Tracks how many particles are alive without simulating any of them. Automatic emission in
 * OnFrame and bursts through Emit both end in Add, which stores batches sharing a time of death.
 * Expire removes finished batches and runs before live particles are counted, listed or added, so
 * no per-frame sweep is needed.
 */
#include "platform/render/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

namespace engine {

void ParticleEmitter::OnCreate() {
    playing_ = autoplay;
    live_.reserve(8);
}

void ParticleEmitter::OnFrame() {
    // The common case (switched off, as nitro flames are until used) costs one test.
    if (!playing_ || !emit || emissionRate <= 0) return;
    // At 10 per second and 0.016 s frames, 0.16 is owed per frame: the seventh reaches 1.12, makes
    // one particle and carries 0.12 on.
    owed_ += static_cast<double>(emissionRate) * Clock::frameDelta();
    const int n = static_cast<int>(std::floor(owed_));
    if (n <= 0) return;
    owed_ -= n;
    Add(n);
}

void ParticleEmitter::Emit(int count) {
    if (count > 0) Add(count);
}

void ParticleEmitter::Play() { playing_ = true; }

void ParticleEmitter::Stop() {
    playing_ = false;
    owed_ = 0;
}

void ParticleEmitter::Clear() {
    live_.clear();
    liveCount_ = 0;
}

int ParticleEmitter::particleCount() const {
    Expire();
    return liveCount_;
}

int ParticleEmitter::LiveAges(float* ages, int capacity) const {
    Expire();
    const double now = Clock::nowPrecise();
    int n = 0;
    for (auto it = live_.rbegin(); it != live_.rend() && n < capacity; ++it) {
        // Age is the lifetime less the time left: 1 s with 0.25 s to go gives 0.75. The clamp
        // covers a startLifetime shortened since the batch was made.
        const float age = std::max(0.f, startLifetime - static_cast<float>(it->dies - now));
        for (int i = 0; i < it->count && n < capacity; ++i) ages[n++] = age;
    }
    return n;
}

void ParticleEmitter::Expire() const {
    const double now = Clock::nowPrecise();
    size_t dead = 0;
    while (dead < live_.size() && live_[dead].dies <= now) liveCount_ -= live_[dead++].count;
    if (dead) live_.erase(live_.begin(), live_.begin() + static_cast<std::ptrdiff_t>(dead));
}

void ParticleEmitter::Add(int count) {
    Expire();
    // With 990 alive of 1000, a burst of 20 makes 10. The floor at zero covers maxParticles being
    // lowered below the live count.
    const int room = std::max(0, maxParticles - liveCount_);
    const int n = std::min(count, room);
    if (n <= 0) return;
    const double dies = Clock::nowPrecise() + std::max(0.f, startLifetime);
    // Particles made in the same tick share one batch.
    if (!live_.empty() && live_.back().dies == dies) live_.back().count += n;
    else live_.push_back({dies, n});
    liveCount_ += n;
    total_ += n;
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::ParticleEmitter)
