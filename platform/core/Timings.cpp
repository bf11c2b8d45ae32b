/*
 * Sums seconds per part in one static table keyed by the name's address, so equal text at two
 * addresses makes two entries.
 */
#include "platform/core/Timings.h"

namespace engine {

namespace {
std::unordered_map<const char*, double>& Table() {
    static std::unordered_map<const char*, double> table;
    return table;
}
}  // namespace

void Timings::Enable(bool on) { enabled_ = on; }
void Timings::Clear() { Table().clear(); }
void Timings::Add(const char* part, double seconds) { Table()[part] += seconds; }
const std::unordered_map<const char*, double>& Timings::parts() { return Table(); }

}  // namespace engine
