// The race runner's own contract: what it lists, where it reads content, and the clear
// refusal of bad options.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/Program.h"

namespace {

// Runs the race command with stderr folded into stdout, so a refusal can be searched for in the
// same text as a result. Every call names the same store file, which has two effects: what one run
// saves there is present for the next, and options that do not go together with --store are
// refused when passed through here.
vanta_test::ProgramOutput RunRace(const std::string& args) {
    return vanta_test::RunVanta("race --store " VANTA_TEST_OUTPUT_DIR "/runner-options.db " + args, "2>&1");
}

}  // namespace

// Because RunRace merges the two streams and the whole text is parsed at once, --list --json must
// print nothing but the JSON, not even a notice on stderr. Parsing with exceptions off turns bad
// text into a discarded value, which then fails the is_object check with the text shown.
TEST(RaceRunner, ListsTracksAndVehiclesAsJson) {
    vanta_test::ProgramOutput out = RunRace("--list --json");
    ASSERT_EQ(out.exitCode, 0) << out.out;
    auto j = nlohmann::json::parse(out.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << out.out;
    // Tells whether a JSON array holds a name. A key that is missing from the result reads as null
    // here, and looping over null visits nothing, so a missing list gives false instead of an
    // exception.
    auto has = [](const nlohmann::json& list, const std::string& name) {
        for (auto& v : list)
            if (v == name) return true;
        return false;
    };
    for (const char* track : {"Track1", "Harbour"}) EXPECT_TRUE(has(j["tracks"], track)) << track;
    for (const char* track : {"DriftTrack", "Hillside"})
        EXPECT_TRUE(has(j["tracks"], track)) << track << ": a scene read with all the engine's loaders (its terrain)";
    EXPECT_TRUE(has(j["vehicles"], "BikeA"));
    EXPECT_TRUE(has(j["vehicles"], "CarA"));
    EXPECT_FALSE(has(j["tracks"], "Consent")) << "only scenes with a race manager are tracks";
}

// Lists the tracks under four combinations of environment variable and option, and tells which
// content folder was read by one track that must show and one that must not. Checking the absent
// track as well proves that the folders replace each other and are not merged.
TEST(RaceRunner, ReadsTheContentOfItsSourcesUnlessToldOtherwise) {
    // A second content folder with one track of its own.
    namespace fs = std::filesystem;
    const std::string other = VANTA_TEST_OUTPUT_DIR "/other-content";
    fs::create_directories(other + "/scenes");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the program reads it. Opening it also truncates, so a rerun over an existing
    // folder starts from the same content.
    std::ofstream(other + "/build.json") << R"({"scenes": ["Oval"]})";
    // One object with a RaceManager component is enough for a scene to be listed as a track; the
    // scene needs no path or vehicles as long as it is only listed.
    std::ofstream(other + "/scenes/Oval.json")
        << R"({"objects": [{"name": "RaceManager", "components": [{"type": "RaceManager"}]}]})";
    const std::string source = VANTA_SOURCE_DIR "/content";
    struct Case {
        std::string env;     // $VANTA_CONTENT; empty: unset
        std::string option;  // --content
        const char* track;   // a track that shows
        const char* absent;  // a track that does not
    };
    const Case cases[] = {
        {"", "", "Track1", "Oval"},  // the sources' folder, from any working folder
        {other, "", "Oval", "Track1"},
        {"", other, "Oval", "Track1"},
        {other, source, "Track1", "Oval"},  // the option wins over the environment
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("VANTA_CONTENT=" + c.env + " --content " + c.option);
        // An empty env must really unset the variable: one inherited from the shell that started
        // the tests would otherwise choose the folder in the first case.
        const std::string env = c.env.empty() ? "env -u VANTA_CONTENT " : "env VANTA_CONTENT=" + c.env + " ";
        const std::string option = c.option.empty() ? "" : " --content " + c.option;
        // Starting from / means that a content folder found relative to the working folder would
        // not be found. Only stdout is kept, so notices on stderr cannot spoil the JSON.
        vanta_test::ProgramOutput out =
            vanta_test::RunProgram("cd / && " + env + VANTA_EXECUTABLE " race --list --json" + option + " 2>/dev/null");
        ASSERT_EQ(out.exitCode, 0) << out.out;
        const auto j = nlohmann::json::parse(out.out, nullptr, false);
        ASSERT_TRUE(j.is_object()) << out.out;
        const auto& tracks = j["tracks"];
        EXPECT_NE(std::find(tracks.begin(), tracks.end(), c.track), tracks.end()) << out.out;
        EXPECT_EQ(std::find(tracks.begin(), tracks.end(), c.absent), tracks.end()) << out.out;
    }
}

// Each refusal has to show in two ways: a non-zero exit code, for scripts, and a message that
// names the option or value at fault. The match is on part of the output, so text around the
// message may change freely.
TEST(RaceRunner, RefusesBadOptionsWithAClearMessage) {
    struct Case {
        const char* args;
        const char* message;  // part of what it says
    };
    // Some cases depend on how the command is put together. "--laps" comes last so that no value
    // follows it. "--seeds 1-2" alone is refused because RunRace has already added --store, yet
    // with "--jobs 0" the bad number must still be reported. VANTA_SOURCE_DIR does exist, but the
    // content lies one level down in its content folder, so existing is not enough.
    const Case cases[] = {
        {"--headless --track Nowhere", "unknown track 'Nowhere'"},
        {"--headless --type Sprint", "unknown race type 'Sprint'"},
        {"--headless --vehicle Tractor", "unknown vehicle 'Tractor'"},
        {"--headless --laps three", "--laps takes a number"},
        {"--headless --opponents -2", "--opponents takes a number"},
        {"--headless --difficulty Custom", "--difficulty takes Easy, Meduim or Hard"},
        {"--headless --set Nothing.field=1", "no component type 'Nothing'"},
        {"--headless --set RaceManager.lapz=3", "RaceManager has no field 'lapz'"},
        {"--headless --set RaceManager.totalLaps=many", "expected a whole number"},
        {"--headless --set RaceManager._raceType=Sprint", "expected one of Circuit"},
        {"--headless --laps", "--laps needs a value"},
        {"--headless --bogus", "unknown option '--bogus'"},
        {"--headless --seeds two", "--seeds takes a seed or a range A-B"},
        {"--headless --seeds 5-2", "--seeds takes a seed or a range A-B"},
        {"--headless --jobs 2", "--jobs goes with --seeds"},
        {"--headless --seeds 1-2 --jobs 0", "--jobs takes a number"},
        {"--headless --seeds 1-2", "--store takes one race; --seeds runs many"},
        {"--list --content /nonexistent", "--content takes a content folder"},
        {"--list --content " VANTA_SOURCE_DIR, "--content takes a content folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        vanta_test::ProgramOutput out = RunRace(c.args);
        EXPECT_NE(out.exitCode, 0);
        EXPECT_NE(out.out.find(c.message), std::string::npos) << out.out;
    }
}

TEST(RaceRunner, RefusesARaceTypeWhoseMarkersTheTrackLacksAndListsWhatEachTrackOffers) {
    // DriftTrack has neither time checkpoints nor speed traps: a checkpoints race there would
    // time everyone out, a speed-trap race pay places on sums of nothing.
    const auto list = nlohmann::json::parse(RunRace("--list --json").out, nullptr, false);
    ASSERT_TRUE(list.is_object());
    // Compares the whole array, so the order of the types counts as well as their names. Track1
    // below is only counted: seven types, two more than the five here.
    EXPECT_EQ(list["raceTypes"]["DriftTrack"], nlohmann::json({"Circuit", "LapKnockout", "TimeTrial", "Elimination", "Drift"}));
    EXPECT_EQ(list["raceTypes"]["Track1"].size(), 7u);
    struct Case {
        std::string args, message;
    };
    // The arguments are spelled out in full and go to RunVanta directly, because the last case
    // uses --seeds and RunRace would add the --store that a sweep refuses. That case shows that
    // the markers are checked for a sweep as well as for a single race.
    const Case cases[] = {
        {"race --headless --track DriftTrack --type Checkpoints --store " VANTA_TEST_OUTPUT_DIR "/markers.db",
         "DriftTrack has no time checkpoints for a Checkpoints race"},
        {"race --headless --track DriftTrack --type SpeedTrap --store " VANTA_TEST_OUTPUT_DIR "/markers.db",
         "DriftTrack has no speed traps for a SpeedTrap race"},
        {"race --headless --track DriftTrack --type SpeedTrap --seeds 1-2", "DriftTrack has no speed traps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const vanta_test::ProgramOutput out = vanta_test::RunVanta(c.args, "2>&1");
        EXPECT_EQ(out.exitCode, 2);
        EXPECT_NE(out.out.find(c.message), std::string::npos) << out.out;
        EXPECT_NE(out.out.find("vanta race --list says which race types each track offers"), std::string::npos);
    }
}

TEST(RaceRunner, HelpPrintsTheUsage) {
    vanta_test::ProgramOutput out = vanta_test::RunVanta("race --help");
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_NE(out.out.find("--seeds A-B"), std::string::npos) << out.out;
}

TEST(RaceRunner, FieldOverrideReachesTheLoadedTrack) {
    // The override lands after the stored preferences were read and before the first frame.
    vanta_test::ProgramOutput out = RunRace("--headless --json --type TimeTrial --laps 1 --seed 2 --max-seconds 30 "
                     "--set RaceManager.countdownDelay=0 --set RaceManager.playerName=\"Tester\"");
    ASSERT_EQ(out.exitCode, 0) << out.out;
    // With stderr merged in, other lines may surround the result, so the text from the first
    // opening brace to the last closing one is parsed. This holds as long as the lines around it
    // contain no braces.
    auto start = out.out.find('{'), end = out.out.rfind('}');
    ASSERT_NE(start, std::string::npos) << out.out;
    auto j = nlohmann::json::parse(out.out.substr(start, end - start + 1), nullptr, false);
    ASSERT_TRUE(j.is_object()) << out.out;
    EXPECT_EQ(j["racers"][0]["name"], "Tester");
}

namespace {

// The JSON object in what a run printed (stderr lines may come around it).
nlohmann::json ResultOf(const std::string& out) {
    // Looks for the outer braces of indented JSON: "{" at the end of a line and "}" at the start
    // of one, so indented inner braces are not taken for the end. The match for the end begins at
    // the line break, hence the 2: in "x{\n1\n}" start is 1 and end is 4, and 4 - 1 + 2 = 5
    // characters run through the closing brace. Without both marks the result is JSON null.
    auto start = out.find("{\n"), end = out.rfind("\n}");
    if (start == std::string::npos || end == std::string::npos) return nullptr;
    return nlohmann::json::parse(out.substr(start, end - start + 2), nullptr, false);
}

}  // namespace

// Unlike the earlier test of bad options, this one requires exit code 2 exactly and checks the
// limits quoted in the message. The arguments begin with the command because play must refuse the
// same values as race. inf and nan are here because they read as numbers without being usable
// ones.
TEST(RaceRunner, OptionsThatCannotRunAsAskedAreRefusedWithTheRealLimits) {
    struct Case {
        std::string args;
        std::string message;
    };
    // With ".json" added, 251 characters make a file name of 256, one more than the 255 that
    // common file systems take. Such a name must be reported as an unknown track like any other,
    // not as a file system error.
    const std::string longName(251, 't');
    const Case cases[] = {
        {"race --headless --max-seconds 1e10", "--max-seconds takes seconds above 0, at most 1000000"},
        {"race --headless --max-seconds 36e6", "--max-seconds takes seconds above 0, at most 1000000"},
        {"race --headless --max-seconds inf", "--max-seconds takes seconds above 0"},
        {"race --headless --max-seconds nan", "--max-seconds takes seconds above 0"},
        {"race --headless --max-seconds 0", "--max-seconds takes seconds above 0"},
        {"race --headless --fps nan", "--fps takes a frame rate from 6.25 to 1000"},
        {"race --headless --fps 1e-30", "--fps takes a frame rate from 6.25 to 1000"},
        {"race --headless --fps 5", "--fps takes a frame rate from 6.25 to 1000"},
        {"race --headless --fps 1001", "--fps takes a frame rate from 6.25 to 1000"},
        {"race --headless --track " + longName, "unknown track '" + longName + "'"},
        {"race --headless --store ''", "--store needs a file name"},
        {"race --headless --plot /nonexistent-folder/plot.png", "cannot write the plot: /nonexistent-folder/plot.png cannot be written: its folder /nonexistent-folder does not exist"},
        {"play --headless --scene ''", "--scene needs a scene name"},
        {"play --headless --max-seconds nan", "--max-seconds takes seconds above 0"},
        {"play --headless --fps 0", "--fps takes a frame rate from 6.25 to 1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        vanta_test::ProgramOutput out = vanta_test::RunVanta(c.args, "2>&1");
        EXPECT_EQ(out.exitCode, 2) << out.out;
        EXPECT_NE(out.out.find(c.message), std::string::npos) << out.out;
    }
}

// The counterpart of the refusals: values at the very edge of what is accepted must run for a
// second and still give a readable result and event stream. 6.25 and 1000 are the two ends of the
// frame rate range, so both ends belong to it.
TEST(RaceRunner, OddButPossibleOptionsRunSoundly) {
    const std::string folder = VANTA_TEST_OUTPUT_DIR "/runner-odd";
    std::filesystem::create_directories(folder);
    struct Case {
        std::string args;
        std::string said;  // part of what it printed
        // Stays 0 unless a case sets it; the store that cannot be created is the one that expects
        // 1.
        int exitCode = 0;
    };
    const std::string store = "--store " + folder + "/odd.db ";
    const Case cases[] = {
        {store + "--fps 6.25", "\"state\""},
        {store + "--fps 1000", "\"state\""},
        // A file name longer than the file system takes: the run goes on with a store in
        // memory, says so, and its exit code tells that nothing was saved.
        {"--store " + folder + "/" + std::string(256, 's'), "kept in memory for this run only", 1},
        // Bytes that are not UTF-8 in a racer's name reach the JSON as U+FFFD.
        {store + "--set RaceManager.playerName=$(printf 'Ann\\377')", "Ann\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string events = folder + "/events.jsonl";
        vanta_test::ProgramOutput out =
            vanta_test::RunVanta("race --headless --json --max-seconds 1 --events " + events + " " + c.args, "2>&1");
        EXPECT_EQ(out.exitCode, c.exitCode) << out.out;
        // "saved" must be true exactly when the exit code is 0, so a script may rely on either. A
        // result without the field counts as not saved.
        EXPECT_EQ(ResultOf(out.out).value("saved", false), c.exitCode == 0) << out.out;
        EXPECT_NE(out.out.find(c.said), std::string::npos) << out.out;
        EXPECT_TRUE(ResultOf(out.out).is_object()) << out.out;
        std::ifstream in(events);
        int lines = 0;
        // Every line has to be a complete JSON value by itself. The count is checked afterwards
        // because a missing or empty event file would skip this loop and pass unnoticed.
        for (std::string line; std::getline(in, line); ++lines)
            EXPECT_FALSE(nlohmann::json::parse(line, nullptr, false).is_discarded()) << line;
        EXPECT_GT(lines, 0);
    }
}

// Checks that the result describes the race as it was run and not the command line, in two
// situations where they differ: a field override that beats --laps, and a track that keeps its own
// settings.
TEST(RaceRunner, ResultsReportTheRaceThatRan) {
    // An override the race takes is the race that runs: one lap, not the three asked for.
    vanta_test::ProgramOutput set =
        RunRace("--headless --json --type TimeTrial --laps 3 --max-seconds 600 --set RaceManager.totalLaps=1");
    ASSERT_EQ(set.exitCode, 0) << set.out;
    EXPECT_EQ(ResultOf(set.out)["laps"], 1) << set.out;
    // The single lap must end the race by itself within the 600 seconds; a run cut off by the
    // limit would also report one lap.
    EXPECT_EQ(ResultOf(set.out)["timeLimitReached"], false) << set.out;

    // The bench track races its own settings: the result says what ran, stderr says why.
    vanta_test::ProgramOutput bench =
        RunRace("--headless --json --track Track1Bench --type TimeTrial --laps 1 --opponents 0 --max-seconds 0.5");
    ASSERT_EQ(bench.exitCode, 0) << bench.out;
    const nlohmann::json result = ResultOf(bench.out);
    EXPECT_NE(result["raceType"], "TimeTrial") << bench.out;
    // The expected notice is built from the race type in the result, so the test holds whichever
    // type the bench track uses, and the two outputs must agree with each other.
    EXPECT_NE(bench.out.find("Track1Bench races " + result["raceType"].get<std::string>() + ", not the --type TimeTrial asked for"),
              std::string::npos)
        << bench.out;
    EXPECT_NE(bench.out.find("opponents, not the --opponents 0 asked for"), std::string::npos) << bench.out;
}

// Races on content that a player or a modder broke, in a content folder of the test's own
// that shares the shipped files and replaces a few.
class BrokenContentRace : public testing::Test {
protected:
    // Builds a content folder named after the running test, emptied first so that no store or file
    // from an earlier run is left. Shipped entries are linked one by one, while the folders that
    // tests write into are real ones: were scenes or PlayerVehicles itself a link, replacing a
    // file in it would change the shipped content.
    void SetUp() override {
        namespace fs = std::filesystem;
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        root = fs::path(VANTA_TEST_OUTPUT_DIR) / "broken-content" / info->name();
        fs::remove_all(root);
        const fs::path shipped = fs::path(VANTA_SOURCE_DIR) / "content";
        fs::create_directories(root / "content" / "resources");
        fs::create_directories(root / "content" / "scenes");
        for (auto& e : fs::directory_iterator(shipped))
            if (e.path().filename() != "resources" && e.path().filename() != "scenes")
                fs::create_symlink(e.path(), root / "content" / e.path().filename());
        for (auto& e : fs::directory_iterator(shipped / "resources"))
            if (e.path().filename() != "PlayerVehicles")
                fs::create_symlink(e.path(), root / "content" / "resources" / e.path().filename());
        // Without the recursive option this copies the files directly inside the folder and not
        // what lies in subfolders.
        fs::copy(shipped / "resources" / "PlayerVehicles", root / "content" / "resources" / "PlayerVehicles");
        for (auto& e : fs::directory_iterator(shipped / "scenes"))
            fs::create_symlink(e.path(), root / "content" / "scenes" / e.path().filename());
    }
    void Write(const std::string& name, const std::string& text) {
        // Removing a link leaves its target alone. Without this step the stream would follow the
        // link and overwrite the shipped file. A name that does not exist yet is fine too, as
        // remove then does nothing.
        std::filesystem::remove(root / "content" / name);
        std::ofstream(root / "content" / name, std::ios::binary) << text;
    }
    // Sets the content folder for this one command only and keeps the store under the test's root,
    // so preferences saved by other tests cannot influence the race. Stderr is merged in because
    // the tests look for error texts there.
    vanta_test::ProgramOutput Race(const std::string& args) {
        return vanta_test::RunProgram("VANTA_CONTENT='" + (root / "content").string() + "' " VANTA_EXECUTABLE
                                      " race --headless --json --store '" + (root / "store.db").string() + "' " + args +
                                      " 2>&1");
    }
    std::filesystem::path root;
};

// The generous limit of 600 seconds is what makes the last check meaningful: a race waiting for
// racers that never spawn would run into it. The error must name the file, the object and the
// field, and the exit code is 1, where bad options give 2.
TEST_F(BrokenContentRace, ABrokenVehicleTemplateEndsTheRaceAtOnceWithItsError) {
    Write("resources/PlayerVehicles/BikeA.json", R"({"name": "BikeA", "components": [ {"type": "NoSuchPart"} ]})");
    vanta_test::ProgramOutput out = Race("--vehicle BikeA --max-seconds 600");
    EXPECT_EQ(out.exitCode, 1) << out.out;
    EXPECT_NE(out.out.find("the race could not spawn its racers"), std::string::npos) << out.out;
    EXPECT_NE(out.out.find("resources/PlayerVehicles/BikeA.json: object \"BikeA\", field components[0]: unknown component \"NoSuchPart\""),
              std::string::npos)
        << out.out;
    EXPECT_EQ(out.out.find("stopped at the time limit"), std::string::npos) << out.out;
}

TEST_F(BrokenContentRace, BytesThatAreNotUtf8InATrackKeepTheEventStreamValid) {
    // The byte 0xFF never occurs in valid UTF-8, so the parser rejects the file although its
    // brackets and quotes are in order.
    Write("scenes/Garbled.json", "{\"objects\": [ {\"name\": \"RaceManager\xff\", \"components\": [ {\"type\": \"RaceManager\"} ]} ]}");
    const std::string events = (root / "events.jsonl").string();
    vanta_test::ProgramOutput out = Race("--track Garbled --events '" + events + "'");
    EXPECT_EQ(out.exitCode, 1) << out.out;
    EXPECT_NE(out.out.find("track 'Garbled' could not be loaded"), std::string::npos) << out.out;
    // Under --json too, stderr says what in the file is wrong, not only that it is.
    EXPECT_NE(out.out.find("scenes/Garbled.json: not valid JSON"), std::string::npos) << out.out;
    std::ifstream in(events);
    bool sawError = false;
    for (std::string line; std::getline(in, line);) {
        auto e = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(e.is_discarded()) << line;
        // Events without a text field read as an empty string, and once the error has been seen
        // the flag stays set for the remaining lines.
        sawError = sawError || e.value("text", "").find("scenes/Garbled.json: not valid JSON") != std::string::npos;
    }
    EXPECT_TRUE(sawError);
}

TEST_F(BrokenContentRace, APlotOfFarAwayCoordinatesIsDrawnAndAnUnwritableOneFails) {
    // The shipped track is read, changed in memory and written under a new name, so Track1 in the
    // test's folder is still the linked original.
    std::ifstream in(std::string(VANTA_SOURCE_DIR) + "/content/scenes/Track1.json");
    nlohmann::json track = nlohmann::json::parse(in);
    // 3e38 still fits a 32-bit float, whose largest value is about 3.4e38, but its square does
    // not, so lengths worked out from this point in floats overflow to infinity. The race and the
    // plot have to cope with that.
    for (auto& o : track["objects"])
        if (o.value("name", "") == "Path") o["children"][10]["position"] = {3e38, 0, -3e38};
    Write("scenes/FarNode.json", track.dump());
    const std::string plot = (root / "plot.png").string();
    vanta_test::ProgramOutput out = Race("--track FarNode --max-seconds 2 --plot '" + plot + "'");
    EXPECT_EQ(out.exitCode, 0) << out.out;
    EXPECT_GT(std::filesystem::file_size(plot), 0u);

    // A plot that cannot be written once the race is over fails the run, not silently.
    std::filesystem::remove(plot);
    // The picture from the first run had to be removed first, since create_directories fails where
    // a regular file has that name. The parent folder exists here, unlike in the refused --plot
    // option above.
    std::filesystem::create_directories(plot);  // a folder where the picture should go
    out = Race("--max-seconds 1 --plot '" + plot + "'");
    EXPECT_EQ(out.exitCode, 2) << out.out;
    EXPECT_NE(out.out.find("cannot write the plot"), std::string::npos) << out.out;
}
