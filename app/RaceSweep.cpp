/*
 * Runs the same race over a range of seeds on several threads and sums up how the races went.
 * RunSweep makes a temporary folder for the stores, starts a thread that waits for stop signals,
 * then lets the workers take seeds from a shared counter until none are left. Each race's JSON
 * record lands in the slot of its seed, so the output order doesn't depend on which race ends
 * first. After the workers have joined, the records are counted and printed as JSON or as text
 * lines.
 */
#include "app/RaceSweep.h"

#include <unistd.h>

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/JsonText.h"
#include "app/RaceCommand.h"
#include "app/Session.h"

namespace app {

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// The signals that stop a sweep; they are taken by one thread of the sweep's own.
sigset_t StopSignals() {
    // The same set is blocked in the threads and handed to sigwait, so a signal blocked here still
    // has a thread waiting for it.
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
    return set;
}

// Races done, faults so far and the time left, on one line of a terminal's stderr.
class Progress {
public:
    explicit Progress(long long count) : count_(count), shown_(isatty(STDERR_FILENO) == 1), start_(Clock::now()) {}
    // Called by the workers as races end, so the counts and the printed line share one lock. The
    // time left is the mean time per finished race times the races still to do: 10 of 40 done
    // after 20 s gives 20 / 10 * 30 = 60 s. Counting the race first keeps the divisor above zero.
    void Done(size_t faults) {
        if (!shown_) return;
        std::lock_guard<std::mutex> lock(mutex_);
        ++done_;
        faults_ += static_cast<long long>(faults);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
        const double left = elapsed / static_cast<double>(done_) * static_cast<double>(count_ - done_);
        std::fprintf(stderr, "\r\x1b[Kvanta race: %lld of %lld races done, %lld faults so far, about %.0f s left", done_,
                     count_, faults_, left);
        std::fflush(stderr);
    }
    // Clears the line, before the results are printed.
    void Finish() {
        // Clearing shown_ makes a second call do nothing, so the destructor can call this again
        // after the results are out without wiping a line of them.
        if (shown_ && done_ > 0) std::fprintf(stderr, "\r\x1b[K");
        shown_ = false;
    }
    ~Progress() { Finish(); }

private:
    using Clock = std::chrono::steady_clock;
    const long long count_;
    bool shown_;
    const Clock::time_point start_;
    std::mutex mutex_;
    long long done_ = 0, faults_ = 0;
};

// Takes its own copy, because sorting would reorder the caller's values. With an even count it is
// the mean of the middle two: 4 1 3 2 sorts to 1 2 3 4 and gives 2.5. An empty list gives 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// The line a race gets in the summary.
std::string RaceLine(const json& race) {
    const long long seed = race.value("seed", 0LL);
    char text[512];
    if (!race.contains("racers")) {
        std::snprintf(text, sizeof text, "seed %-4lld did not run", seed);
        return text;
    }
    // The ranks in the order the racers crossed the line to finish: 1 2 3 ... when right.
    std::vector<std::pair<int, int>> crossed;
    std::vector<double> laps;
    double slowest = 0;
    int respawns = 0;
    for (const json& r : race["racers"]) {
        if (r.value("crossed", 0) > 0) crossed.push_back({r["crossed"].get<int>(), r["rank"].get<int>()});
        respawns += r.value("respawns", 0);
        for (const json& l : r.value("lapSeconds", json::array())) {
            laps.push_back(l.get<double>());
            slowest = std::max(slowest, l.get<double>());
        }
    }
    // Pairs sort by their first member, the crossing number. If the racer ranked 2 crossed first
    // and the one ranked 1 second, the order reads "2 1".
    std::sort(crossed.begin(), crossed.end());
    std::string order;
    for (auto& [c, rank] : crossed) order += (order.empty() ? "" : " ") + std::to_string(rank);
    if (order.empty()) order = "-";
    char spread[16] = "-";
    // The dash stays when the spread is absent or null, as there is then no number to format.
    if (race.contains("spreadSeconds") && race["spreadSeconds"].is_number())
        std::snprintf(spread, sizeof spread, "%.1f s", race["spreadSeconds"].get<double>());
    std::snprintf(text, sizeof text,
                  "seed %-4lld %-10s %7.1f s  ranks by crossing: %-17s respawns %-3d slowest lap %6.1f s / median %6.1f s  "
                  "stops %-2d spread %-8s lead changes %-2d hard contacts %-3d faults %zu",
                  seed, race.value("state", std::string("?")).c_str(), race.value("simulatedSeconds", 0.0),
                  order.c_str(), respawns, slowest, Median(laps), race.value("stops", 0), spread,
                  race.value("leadChanges", 0), race.value("hardContacts", 0), race.value("faults", json::array()).size());
    return text;
}

}  // namespace

// Accepts one seed or a range "first-last". The search for the dash starts at the second
// character, so a leading minus stays with the first number: "-3-5" splits into -3 and 5. A range
// that runs backwards, such as "5-2", is refused, though first and last have been written by then.
bool ParseSeedRange(const std::string& text, long long& first, long long& last) {
    const auto dash = text.find('-', 1);
    if (dash == std::string::npos) {
        if (!ParseInt(text, first)) return false;
        last = first;
        return true;
    }
    return ParseInt(text.substr(0, dash), first) && ParseInt(text.substr(dash + 1), last) && first <= last;
}

int RunSweep(const SweepOptions& o) {
    std::error_code ec;
    // In the temporary folder the environment names, as other programs' temporary files are.
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp overwrites the X's in place, so it
    // needs this writable string, and the pointer it returns points into it.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vanta-seeds-XXXXXX";
    const char* made = mkdtemp(pattern.data());
    if (!made) {
        std::cerr << "vanta race: cannot make a folder for the races' stores\n";
        return 1;
    }
    const fs::path dir = made;
    const long long count = o.lastSeed - o.firstSeed + 1;
    // A signal clears the folder and ends the program: one thread waits for it, the others
    // never take it.
    const sigset_t stop = StopSignals();
    sigset_t before;
    // Must come before any thread is started: new threads inherit this mask, which is what keeps
    // the workers from taking the signals. The old mask is kept to be put back at the end.
    pthread_sigmask(SIG_BLOCK, &stop, &before);
    std::atomic<bool> finished{false};
    std::thread watcher([&] {
        int sig = 0;
        while (sigwait(&stop, &sig) != 0) {
        }
        // The wake-up came from StopWatching below, not from outside, so the program carries on.
        if (finished) return;
        // The races go on until the program ends, and one may open a store meanwhile: the
        // folder is removed again until it is gone itself, and then no race can write there.
        std::error_code gone;
        for (int tries = 0; tries < 1000 && fs::exists(dir, gone); ++tries) fs::remove_all(dir, gone);
        // Ended by the signal, as the shell that sent it expects to see.
        signal(sig, SIG_DFL);
        // The signal is still blocked in this thread, and raise would only leave it pending
        // without this.
        pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
        raise(sig);
        _exit(128 + sig);
    });
    // Stops the watcher on every return from here on. The flag is set before the SIGTERM that
    // wakes sigwait, so the watcher sees it and returns. Being declared after the thread, this is
    // destroyed first and joins it; destroying a thread that is still joinable would end the
    // program.
    struct StopWatching {
        std::thread& watcher;
        std::atomic<bool>& finished;
        sigset_t before;
        ~StopWatching() {
            finished = true;
            pthread_kill(watcher.native_handle(), SIGTERM);
            watcher.join();
            pthread_sigmask(SIG_SETMASK, &before, nullptr);
        }
    } stopWatching{watcher, finished, before};
    Progress progress(count);
    std::vector<json> races;
    try {
        // All slots exist before the workers start, so the vector never moves while they write to
        // it.
        races.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        fs::remove_all(dir, ec);
        std::cerr << "vanta race: not enough memory for " << count << " races\n";
        return 1;
    }
    std::atomic<long long> next{0};
    // Uses the jobs asked for, or else the number of hardware threads, which may be reported as 0
    // and is then raised to 1. There are never more threads than races, nor more than 256: 16 jobs
    // for 5 seeds start 5 threads.
    const int jobs = std::max(1, std::min<int>(o.jobs > 0 ? o.jobs : static_cast<int>(std::thread::hardware_concurrency()),
                                               static_cast<int>(std::min<long long>(count, 256))));
    auto worker = [&] {
        // The atomic increment gives each index to one worker only, so each slot has a single
        // writer and needs no lock.
        for (long long k = next++; k < count; k = next++) {
            const long long seed = o.firstSeed + k;
            // Each race keeps a store of its own (its saved best time is its own doing) and runs
            // in a world of its own on this thread, exactly as it would alone in a process.
            const std::string store = (dir / (std::to_string(seed) + ".db")).string();
            std::vector<std::string> args = o.raceArgs;
            args.insert(args.end(), {"--seed", std::to_string(seed), "--store", store});
            // Traces go to the caller's folder, not the temporary one, so they outlast the sweep:
            // seed 7 writes 7.jsonl.
            if (!o.traceDir.empty()) args.insert(args.end(), {"--trace", (fs::path(o.traceDir) / (std::to_string(seed) + ".jsonl")).string()});
            json race;
            const int code = RunRaceInThread(args, race);
            // A failed race doesn't stop the sweep. It becomes a record with one fault of kind
            // "run", which adds no laps and is counted under the state "none".
            if (code != 0 || !race.is_object()) {
                race = {{"seed", seed},
                        {"faults", {"the race did not run (exit code " + std::to_string(code) + ")"}},
                        {"faultKinds", {"run"}}};
            }
            // The faults have to be counted before the next line moves the record away.
            progress.Done(race.value("faults", json::array()).size());
            races[static_cast<size_t>(k)] = std::move(race);
        }
    };
    std::vector<std::thread> pool;
    for (int j = 0; j < jobs; ++j) pool.emplace_back(worker);
    for (std::thread& t : pool) t.join();
    progress.Finish();
    fs::remove_all(dir, ec);

    // The counts.
    std::map<std::string, int> faultCounts, states;
    int laps = 0, lapsWithRespawn = 0, faults = 0, finishedBySomeone = 0;
    int stops = 0, hardContacts = 0, leadChanges = 0, racesWithLeadChange = 0;
    std::vector<double> spreads;
    for (const json& race : races) {
        stops += race.value("stops", 0);
        hardContacts += race.value("hardContacts", 0);
        leadChanges += race.value("leadChanges", 0);
        if (race.value("leadChanges", 0) > 0) ++racesWithLeadChange;
        // Races without a spread are left out of the median instead of counting as 0.
        if (race.contains("spreadSeconds") && race["spreadSeconds"].is_number()) spreads.push_back(race["spreadSeconds"].get<double>());
        states[race.value("state", std::string("none"))]++;
        bool someoneFinished = false;
        for (const json& r : race.value("racers", json::array())) {
            laps += static_cast<int>(r.value("lapSeconds", json::array()).size());
            lapsWithRespawn += static_cast<int>(r.value("respawnLaps", json::array()).size());
            // A racer that was knocked out doesn't count as a finisher, even when marked finished.
            if (r.value("finished", false) && !r.value("knockedOut", false)) someoneFinished = true;
        }
        if (someoneFinished) ++finishedBySomeone;
        const json kinds = race.value("faultKinds", json::array());
        for (const json& k : kinds) faultCounts[k.get<std::string>()]++;
        faults += static_cast<int>(race.value("faults", json::array()).size());
    }
    // A lap with a respawn may run long, but no more than one lap in twenty may have one.
    const bool tooManyRespawns = laps > 0 && lapsWithRespawn * 20 > laps;
    if (tooManyRespawns) {
        // This fault belongs to the sweep as a whole, so it appears in the totals but under no
        // single race.
        faultCounts["respawnLaps"]++;
        ++faults;
    }
    // 3 stops in 60 laps give 5.0; without any laps the rate is 0 rather than a division by zero.
    auto per100 = [&](int n) { return laps > 0 ? 100.0 * n / laps : 0.0; };
    json summary = {{"races", count},
                    {"faults", faults},
                    {"faultCounts", faultCounts},
                    {"states", states},
                    {"laps", laps},
                    {"lapsWithRespawn", lapsWithRespawn},
                    {"racesFinishedBySomeone", finishedBySomeone},
                    {"stops", stops},
                    {"stopsPer100Laps", per100(stops)},
                    {"hardContacts", hardContacts},
                    {"hardContactsPer100Laps", per100(hardContacts)},
                    {"leadChanges", leadChanges},
                    {"racesWithLeadChange", racesWithLeadChange},
                    {"medianSpreadSeconds", spreads.empty() ? json(nullptr) : json(Median(spreads))}};

    if (o.asJson) {
        json out = {{"races", json::array()}, {"summary", summary}};
        // Moving empties the records, which is fine only because the summary has been built
        // already.
        for (json& race : races) out["races"].push_back(std::move(race));
        std::cout << JsonText(out, 2) << "\n";
    } else {
        for (const json& race : races) {
            std::cout << RaceLine(race) << "\n";
            for (const json& f : race.value("faults", json::array())) std::cout << "    fault: " << f.get<std::string>() << "\n";
        }
        std::cout << count << " races: ";
        for (auto& [state, n] : states) std::cout << n << " " << state << ", ";
        std::cout << finishedBySomeone << " finished by someone; " << laps << " laps, " << lapsWithRespawn
                  << " with a respawn" << (tooManyRespawns ? " (over one in twenty)" : "") << "\n";
        std::printf("%d stops (%.1f per 100 laps), %d hard contacts (%.1f per 100 laps), %d lead changes after lap 1 in %d races",
                    stops, per100(stops), hardContacts, per100(hardContacts), leadChanges, racesWithLeadChange);
        if (!spreads.empty()) std::printf(", first-to-last spread median %.1f s", Median(spreads));
        std::printf("\n");
        std::fflush(stdout);
        std::cout << faults << " faults";
        for (auto& [kind, n] : faultCounts) std::cout << ", " << kind << " " << n;
        std::cout << "\n";
    }
    // A single fault in any race, or too many laps with a respawn, makes the exit code 1, the same
    // code as when the sweep could not start.
    return faults == 0 ? 0 : 1;
}

}  // namespace app
