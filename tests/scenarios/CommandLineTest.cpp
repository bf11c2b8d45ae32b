// The program as a script or a careful user meets it: help on stdout for every command,
// a clear message and the right exit code for every bad option or unusable file, output
// that cannot be written failing the run, and a sweep that cleans up after itself.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "replay/ReplayFile.h"
#include "tests/support/Program.h"

namespace {

namespace fs = std::filesystem;
using vanta_test::ProgramOutput;
using vanta_test::RunProgram;

// Starts a test from an empty folder, so a store, ghost or replay left by an earlier run cannot
// change its result. Each caller needs a name of its own, since a second call with the same name
// wipes what the first one made.
fs::path Folder(const std::string& name) {
    const fs::path dir = fs::path(VANTA_TEST_OUTPUT_DIR) / "command-line" / name;
    std::error_code ec;
    // A failed removal is passed over through the error code; the creation below takes none and
    // throws, which fails the test.
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    return dir;
}

// stdout and stderr apart: `err` holds what went to stderr.
struct Outcome {
    // No program can exit with -1, so a result that was never filled in cannot pass for a real
    // exit code.
    int exitCode = -1;
    std::string out, err;
};

// Both strings go into a shell line as they are, so callers quote their own paths and may add
// shell syntax. `before` stands ahead of `timeout` and holds variable settings or a wrapper such
// as `setpriv` or `env`; `arguments` may end in a redirection of stdout.
Outcome Vanta(const std::string& arguments, const std::string& before = "") {
    // The process id keeps test programs running side by side from writing over each other's
    // stderr. Within one process the file is reused, which works because each call reads it before
    // returning.
    const fs::path err = fs::path(VANTA_TEST_OUTPUT_DIR) / ("command-line-stderr-" + std::to_string(::getpid()));
    // Nothing may wait for ever: a hang is a failure with exit code 124.
    ProgramOutput p = RunProgram(before + " timeout 300 " VANTA_EXECUTABLE " " + arguments + " 2>'" + err.string() + "'");
    std::ifstream in(err);
    return {p.exitCode, p.out, std::string((std::istreambuf_iterator<char>(in)), {})};
}

TEST(CommandLine, EveryCommandAnswersHelpOnStdout) {
    for (const char* command : {"--help", "help", "play --help", "race --help", "store --help", "drive-test --help",
                                "play -h", "race -h", "drive-test -h"}) {
        SCOPED_TRACE(command);
        const Outcome r = Vanta(command);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // Searching backwards from position 0 can only match at the very start, so this asks
        // whether the text begins with the usage line, not merely contains it.
        EXPECT_EQ(r.out.rfind("usage: vanta", 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    const Outcome version = Vanta("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_NE(version.out.find("vanta 0."), std::string::npos) << version.out;
    EXPECT_NE(version.out.find("(commit "), std::string::npos) << version.out;
}

TEST(CommandLine, EachMistakeGetsAMessageThatNamesIt) {
    const fs::path dir = Folder("mistakes");
    const std::string store = "--store '" + (dir / "store.db").string() + "'";
    // `says` must appear on stderr and `neverSays` must not, which catches a mistake reported as a
    // different one. The widest seed range below spans 2^64 - 1 seeds, more than a signed 64-bit
    // count can hold, so it shows that the limit still answers where such a count would overflow.
    const struct {
        std::string command;
        int exitCode;
        std::string says;
        std::string neverSays;
    } cases[] = {
        {"store dump " + store, 2, "vanta store: --store goes before the command", "bad command"},
        {"store " + store + " set '' int 5", 2, "vanta store: a key is a name of at least one character", ""},
        {"store " + store + " get", 2, "vanta store: get takes KEY, got 0 arguments", ""},
        {"store " + store + " frobnicate", 2, "vanta store: unknown command 'frobnicate'", ""},
        {"race --headless --json --json", 2, "vanta race: --json is given twice", "unknown option"},
        {"race --headless --laps 1 --laps 2", 2, "vanta race: --laps is given twice", "unknown option"},
        {"race --headless --seeds 1-3 --jobs 1 --jobs 2", 2, "vanta race: --jobs is given twice", ""},
        {"race --headless --set RaceManager.totalLaps=-1", 2, "--set RaceManager.totalLaps takes a number of laps from 1 to 1000, got '-1'", ""},
        {"race --headless --set RaceManager.totalLaps=0", 2, "--set RaceManager.totalLaps takes a number of laps from 1 to 1000, got '0'", ""},
        {"race --headless --set RaceManager.eliminationTime=-1", 2, "--set RaceManager.eliminationTime takes seconds above 0", ""},
        {"race --headless --seeds 1-100000000", 2, "vanta race: --seeds runs at most 100000 races at once; 1-100000000 is 100000000 races", ""},
        {"race --headless --seeds -9223372036854775807-9223372036854775807", 2, "--seeds runs at most 100000 races", ""},
        {"play --headless --track Nope", 2, "vanta play: unknown track 'Nope'", "usage: vanta race"},
        {"race --headless " + store, 2, "VANTA_CONTENT names a content folder (one with a build.json); '" + dir.string() + "' is none", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // The content folder case is picked out by the start of its expected message. It alone
        // runs with VANTA_CONTENT set, to this test's own folder, which has no build.json; a new
        // case whose message starts the same way gets that setting too.
        const bool badContent = c.says.rfind("VANTA_CONTENT", 0) == 0;
        const Outcome r = Vanta(c.command, badContent ? "VANTA_CONTENT='" + dir.string() + "'" : "");
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // An empty string is found at position 0 of every text, so without this guard each case
        // that leaves `neverSays` blank would fail.
        if (!c.neverSays.empty()) {
            EXPECT_EQ(r.err.find(c.neverSays), std::string::npos) << r.err;
        }
    }
}

TEST(CommandLine, OnlyRegularFilesAreReadOrWrittenAndDevicesAreLeftAlone) {
    const fs::path dir = Folder("devices");
    const fs::path fifo = dir / "pipe";
    // Nobody opens the other end of this pipe. A program that opened it for plain reading would
    // block until the timeout and give 124 instead of the 2 expected below.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string store = " --store '" + (dir / "store.db").string() + "'";
    const struct {
        std::string command;
        std::string says;
    } cases[] = {
        {"race --headless --replay '" + fifo.string() + "'", fifo.string() + ": is a pipe, not a file to read"},
        {"race --headless --replay '" + fifo.string() + "' --check", "is a pipe, not a file to read"},
        {"play --headless --replay '" + fifo.string() + "'", "is a pipe, not a file to read"},
        {"race --headless --replay /dev/zero", "/dev/zero: is a device, not a file to read"},
        {"race --headless --max-seconds 1 --save-replay /dev/full" + store, "--save-replay: /dev/full is a device, not a file to write"},
        {"race --headless --max-seconds 1 --save-replay '" + fifo.string() + "'" + store, "is a pipe, not a file to write"},
        {"race --headless --max-seconds 1 --store /dev/null", "--store takes a store file; /dev/null is a device"},
        {"store --store /dev/null dump", "--store takes a store file; /dev/null is a device"},
        {"race --headless --max-seconds 1 --plot /dev/full" + store, "cannot write the plot: /dev/full is a device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const Outcome r = Vanta(c.command);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // Looked at after all the commands have run: a program that writes a temporary file and
    // renames it over its target could, as root, have replaced the device with a regular file. The
    // word `struct` is needed because `stat` is also the name of the function.
    struct stat st {};
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "/dev/full is still a device";
    // A store opened as a database on /dev/null could leave a journal beside it, and a file of
    // this name would be the trace.
    EXPECT_FALSE(fs::exists("/dev/null-journal"));
}

TEST(CommandLine, ATimeTrialWhoseGhostFolderCannotBeReadRacesWithoutAGhost) {
    // A ghosts folder of mode 000: the player may not look into it. Root looks anywhere, so as
    // root the program runs as the unprivileged "nobody".
    const fs::path dir = Folder("ghost-folder");
    // Stays empty for an ordinary user, whom mode 000 shuts out even as the folder's owner.
    std::string as;
    if (geteuid() == 0) {
        if (RunProgram("command -v setpriv >/dev/null").exitCode != 0) GTEST_SKIP() << "skipped: needs setpriv";
        as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        // Tried out first, because the build folder may lie under a path that user cannot enter.
        // Without this the races below would fail for a reason that has nothing to do with ghosts.
        if (RunProgram(as + VANTA_EXECUTABLE " --help >/dev/null 2>&1").exitCode != 0)
            GTEST_SKIP() << "skipped: nobody may not run the program from here";
    }
    // The folder belongs to whoever runs the test, so when that is root the unprivileged user
    // needs these rights to create the store in it.
    fs::permissions(dir, fs::perms::all);
    fs::create_directories(dir / "ghosts");
    fs::permissions(dir / "ghosts", fs::perms::none);
    const std::string store = " --store '" + (dir / "store.db").string() + "'";
    for (const std::string& command : {"race --headless --type TimeTrial --laps 1" + store,
                                       "play --headless --type TimeTrial --laps 1" + store}) {
        SCOPED_TRACE(command);
        // `setpriv` takes a command to run, not a shell assignment, so the variable is set through
        // `env`. As root the line reads: setpriv with its options, env with the variable, timeout
        // 300, then the program.
        const Outcome r = Vanta(command, as + "env VANTA_CONTENT='" VANTA_SOURCE_DIR "/content'");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // The C++ runtime prints these words when an exception goes uncaught, as a filesystem call
        // that throws on the closed folder would cause.
        EXPECT_EQ(r.err.find("terminate called"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("The best lap is not kept: "), std::string::npos) << r.err;
    }
    // Gives the rights back so that the next run's Folder call can look inside and clear it. The
    // checks in the loop are EXPECTs, which do not leave the test, so this line is reached after a
    // failed one too.
    fs::permissions(dir / "ghosts", fs::perms::owner_all);
}

TEST(CommandLine, OutputThatCannotBeWrittenFailsTheRun) {
    const fs::path dir = Folder("full");
    const std::string store = " --store '" + (dir / "store.db").string() + "'";
    // Gives `dump` and `get Currency` something to print, and shows that the store itself works,
    // so a later exit code 1 comes from the output.
    ASSERT_EQ(Vanta("store" + store + " set Currency int 5").exitCode, 0);
    // Plain literals are wrapped in std::string because a braced list in a range-for needs a
    // single element type.
    for (const std::string& command :
         {"race --headless --laps 1 --max-seconds 2 --json" + store, "race --headless --max-seconds 2" + store,
          std::string("race --list"), std::string("race --list --json"), "store" + store + " dump", "store" + store + " get Currency",
          std::string("drive-test --vehicle BikeA --json"), std::string("--help"),
          std::string("race --headless --max-seconds 1 --seeds 1-1 --jobs 1")}) {
        SCOPED_TRACE(command);
        // Every write to /dev/full fails as on a full disk. With buffered output that may show
        // only at the last flush, so a program that ignores the result of flushing would exit with
        // 0. Only stdout goes there; stderr still reaches the file that Vanta reads.
        const Outcome r = Vanta(command + " >/dev/full");
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("vanta: could not write the output"), std::string::npos) << r.err;
    }
    // The event stream on a device that takes no bytes.
    const Outcome events = Vanta("race --headless --max-seconds 1 --events /dev/full" + store);
    EXPECT_EQ(events.exitCode, 1) << events.err;
    EXPECT_NE(events.err.find("vanta race: could not write the events to /dev/full"), std::string::npos) << events.err;
}

TEST(CommandLine, AFullDiskFailsTheRunAndLeavesNoCutPlot) {
    const fs::path dir = Folder("full-disk");
    const fs::path mount = dir / "mount";
    fs::create_directories(mount);
    if (RunProgram("mount -t tmpfs -o size=64k tmpfs '" + mount.string() + "' 2>&1").exitCode != 0)
        GTEST_SKIP() << "skipped: this test may not mount a tmpfs";
    // Unmounts however the test ends, also when it leaves early. It is declared only after the
    // mount succeeded, so a skipped test unmounts nothing.
    struct Unmount {
        fs::path mount;
        ~Unmount() { RunProgram("umount '" + mount.string() + "' 2>&1"); }
    } unmount{mount};
    // With no count given, dd writes until the 64 KiB are used up and then ends with an error,
    // which is expected here and not checked.
    RunProgram("dd if=/dev/zero of='" + (mount / "filler").string() + "' bs=4k 2>&1");  // fills it
    // The store lies outside the small mount, so only the plot and the events meet the full disk.
    const std::string store = " --store '" + (dir / "store.db").string() + "'";
    // Both files are asked for in one run, so the first failure must neither end the run early nor
    // hide the second message.
    const Outcome r = Vanta("race --headless --max-seconds 2 --plot '" + (mount / "plot.png").string() + "' --events '" +
                        (mount / "events.jsonl").string() + "'" + store);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("could not write the plot"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("could not write the events"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(mount / "plot.png")) << "no cut picture is left";
}

TEST(CommandLine, AHeadlessPlaySaysNothingAlarmingAndNoBareLogLines) {
    const fs::path dir = Folder("headless-play");
    const std::string store = " --store '" + (dir / "store.db").string() + "'";
    // Without `--headless`, and with the variables that lead to a display removed, the program has
    // to manage without a screen by itself.
    const Outcome race = Vanta("play --max-seconds 1" + store, "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR");
    EXPECT_EQ(race.exitCode, 0) << race.err;
    EXPECT_EQ(race.err.find("XDG_RUNTIME_DIR"), std::string::npos) << race.err;
    EXPECT_EQ(race.err.find("error"), std::string::npos) << race.err;
    const Outcome menu = Vanta("play --headless --scene Menu --max-seconds 1" + store);
    EXPECT_EQ(menu.exitCode, 0) << menu.err;
    EXPECT_EQ(menu.err.find("[info] False"), std::string::npos) << menu.err;
}

TEST(CommandLine, ARaceTellsTheTableHeadingItsOwnLaps) {
    const fs::path dir = Folder("laps");
    const std::string store = " --store '" + (dir / "store.db").string() + "'";
    const Outcome one = Vanta("race --headless --laps 1 --opponents 1" + store);
    ASSERT_EQ(one.exitCode, 0) << one.err;
    EXPECT_NE(one.out.find("Circuit, 1 lap, seed"), std::string::npos) << one.out;
    // A finisher shows the last lap, not the one after it.
    EXPECT_EQ(one.out.find(" 2    "), std::string::npos) << one.out;
    // Five seconds are too short for three laps, so this run is cut by its limit; the heading must
    // still give the laps asked for, in the plural.
    const Outcome cut = Vanta("race --headless --laps 3 --max-seconds 5" + store);
    EXPECT_NE(cut.out.find("Circuit, 3 laps, seed"), std::string::npos) << cut.out;
    EXPECT_NE(cut.out.find("stopped at the time limit"), std::string::npos) << cut.out;
    // Stopped in the countdown: nothing recorded, and not for being a time trial.
    const Outcome early = Vanta("race --headless --max-seconds 1 --save-replay '" + (dir / "r.replay").string() + "'" + store);
    EXPECT_EQ(early.exitCode, 1);
    EXPECT_NE(early.err.find("nothing was recorded (the race stopped before it started)"), std::string::npos) << early.err;
}

TEST(CommandLine, UnderJsonErrorsAreStillSaidOnStderr) {
    const fs::path dir = Folder("json-errors");
    const fs::path store = dir / "store.db";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the program opens it.
    std::ofstream(store) << "these bytes are no store";
    const Outcome r = Vanta("race --headless --max-seconds 1 --json --store '" + store.string() + "'");
    // A damaged store does not fail the race: it is moved aside, a message says so, and the run
    // still ends with 0.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // With exceptions turned off, the parser returns a discarded value for bad input, and that is
    // no object. A message mixed into stdout would therefore fail here.
    EXPECT_TRUE(nlohmann::json::parse(r.out, nullptr, false).is_object()) << r.out;
    EXPECT_NE(r.err.find("is not a readable store; moved it to"), std::string::npos) << r.err;
}

TEST(CommandLine, ASweepStoppedBySigtermLeavesNoFolderAndNoRace) {
    const fs::path dir = Folder("sweep-stopped");
    // Forked by hand rather than run through Vanta, because the signal must go to the program's
    // own process, with no shell or `timeout` in between.
    const pid_t sweep = fork();
    ASSERT_GE(sweep, 0);
    if (sweep == 0) {
        // Set in the child only, so the sweep puts its temporary folder inside `dir`, where the
        // test can watch it.
        setenv("TMPDIR", dir.c_str(), 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(VANTA_EXECUTABLE, "vanta", "race", "--headless", "--seeds", "1-40", "--jobs", "2", "--laps", "1", nullptr);
        // Reached only if execl fails. _exit ends the child at once, without running the exit
        // handlers it copied from the test program.
        _exit(127);
    }
    // Once its folder holds the first races' stores, it is stopped.
    bool started = false;
    // Looks every 50 ms, at most 600 times, so it waits about 30 seconds before giving up.
    for (int i = 0; i < 600 && !started; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind("vanta-seeds-", 0) == 0 && !fs::is_empty(e.path())) started = true;
    }
    ASSERT_TRUE(started);
    kill(sweep, SIGTERM);
    int status = 0;
    // Waits for the sweep to end before looking at the folder; checking sooner would race with its
    // clearing up.
    waitpid(sweep, &status, 0);
    // The sweep must die of the signal itself, not exit with a code of its own, so that whoever
    // started it can see that it was stopped.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(fs::is_empty(dir)) << "the races' folder is cleared";
    // No race of it goes on running: none names the folder. (The bracket keeps the pattern
    // from matching the shell that runs pgrep.)
    const std::string where = dir.string();
    // For a folder /out/x the pattern is [/]out/x, which matches /out/x but not its own text.
    // Counting lines gives a plain 0 when pgrep finds nothing.
    const ProgramOutput left = RunProgram("pgrep -f '[" + where.substr(0, 1) + "]" + where.substr(1) + "' | wc -l");
    EXPECT_EQ(left.out, "0\n");
}

TEST(CommandLine, AReplayCheckRunsTheRaceAgainAndFindsAChangedFrame) {
    const fs::path dir = Folder("replay-check");
    const std::string file = (dir / "race.replay").string();
    const std::string store = " --store '" + (dir / "store.db").string() + "'";
    ASSERT_EQ(Vanta("race --headless --laps 1 --opponents 2 --seed 4 --set RaceManager.totalLaps=1 --save-replay '" + file + "'" + store)
                  .exitCode,
              0);
    const Outcome good = Vanta("race --headless --replay '" + file + "' --check --json");
    ASSERT_EQ(good.exitCode, 0) << good.err << good.out;
    const nlohmann::json result = nlohmann::json::parse(good.out, nullptr, false);
    ASSERT_TRUE(result.is_object()) << good.out;
    EXPECT_TRUE(result["identical"].get<bool>());
    // Shows that the check ran through every recorded frame, so `identical` does not rest on a
    // part of the race.
    EXPECT_EQ(result["framesRunAgain"], result["frames"]);

    // One racer nudged by 5 cm at one frame, the checksum made right: the check finds it.
    Vanta::Recording rec;
    // An empty string means success; otherwise the returned text is shown in the failure.
    ASSERT_EQ(Vanta::ReadRecordingFile(file, rec), "");
    // The settings travel in the recording, since running the race again without them could give a
    // different race.
    EXPECT_EQ(rec.overrides, std::vector<std::string>{"RaceManager.totalLaps=1"});
    EXPECT_EQ(rec.framesPerSecond, 60.f);
    // A frame in the middle, rounded down: 3601 frames give 1800.
    const size_t at = static_cast<size_t>(rec.frameCount() / 2);
    Vanta::Recording::Racer& racer = rec.racers[1];
    // The frames are copied to a plain vector, changed there and put back as a new list.
    std::vector<Vanta::VehicleState> frames(racer.frames.begin(), racer.frames.end());
    frames[at].Position.y += 0.05f;
    racer.frames = Vanta::FrameList<Vanta::VehicleState>(frames.begin(), frames.end());
    const std::string changed = (dir / "changed.replay").string();
    ASSERT_EQ(Vanta::WriteRecordingFile(changed, rec), "");
    const Outcome bad = Vanta("race --headless --replay '" + changed + "' --check");
    EXPECT_EQ(bad.exitCode, 1) << bad.err;
    // The space after the number keeps frame 180 from matching a report of frame 1800.
    EXPECT_NE(bad.out.find("frame " + std::to_string(at) + " "), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find("is the first that differs: " + racer.name + ": position"), std::string::npos) << bad.out;
}

TEST(CommandLine, RacesSharingAStoreKeepEveryReward) {
    // Four races at once on one store, each paying its reward: every payment is counted.
    const fs::path dir = Folder("shared-store");
    const std::string store = (dir / "store.db").string();
    // Starting from 0 makes the final balance equal to the sum of the payments.
    ASSERT_EQ(Vanta("store --store '" + store + "' set Currency int 0").exitCode, 0);
    std::string together;
    // Each race runs in a background subshell with an output file of its own, so the four JSON
    // results cannot mix.
    for (int seed = 1; seed <= 4; ++seed)
        together += "(" VANTA_EXECUTABLE " race --headless --laps 1 --opponents 0 --seed " + std::to_string(seed) +
                    " --json --store '" + store + "' > '" + (dir / (std::to_string(seed) + ".json")).string() + "' 2>/dev/null) & ";
    // The closing `wait` holds the shell until all four have ended. Their exit codes are lost this
    // way, so the JSON files are what the test judges.
    RunProgram(together + "wait");
    int paid = 0;
    for (int seed = 1; seed <= 4; ++seed) {
        std::ifstream in(dir / (std::to_string(seed) + ".json"));
        const nlohmann::json race = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(race.is_object()) << seed;
        EXPECT_TRUE(race["saved"].get<bool>());
        paid += race.value("rewardCurrency", 0);
    }
    // Without this, four races that paid nothing would pass the comparison below as 0 against 0.
    EXPECT_GT(paid, 0);
    // If two races both read 0 and each wrote back its own reward of 100, the store would hold 100
    // where the results add up to 200.
    EXPECT_EQ(Vanta("store --store '" + store + "' get Currency").out, std::to_string(paid) + "\n");
}

}  // namespace
