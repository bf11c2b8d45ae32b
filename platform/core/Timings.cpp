/*
 * Sums seconds per part in a table owned by the current world, while the on switch is the
 * thread's.
 */
#include "platform/core/Timings.h"

#include "platform/core/World.h"

namespace engine {

namespace {
std::unordered_map<const char*, double>& Table() {
    return World::Current().Part<std::unordered_map<const char*, double>, struct TablePart>();
}
}  // namespace

void Timings::Enable(bool on) { enabled_ = on; }
void Timings::Clear() { Table().clear(); }
// Keys compare by address; a new one starts at 0.
void Timings::Add(const char* part, double seconds) { Table()[part] += seconds; }
const std::unordered_map<const char*, double>& Timings::parts() { return Table(); }

}  // namespace engine
