// The trace a tuner plots and the racing figures a sweep is judged by, taken from whole
// races run by the real program: one line per racer every tenth of a second from GO, a
// traced race that ends exactly as an untraced one, and a folder of traces for a sweep
// whose summary adds up its races' figures.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/Program.h"

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

fs::path Folder(const std::string& name) {
    const fs::path dir = fs::path(VANTA_TEST_OUTPUT_DIR) / "scenarios" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

json RaceJson(const fs::path& dir, const std::string& options) {
    const vanta_test::ProgramOutput run = vanta_test::RunVanta(
        "race --headless --json --store '" + (dir / "s.db").string() + "' " + options, "2>" + (dir / "log").string());
    EXPECT_EQ(run.exitCode, 0) << run.out;
    return json::parse(run.out, nullptr, false);
}

std::vector<json> ReadLines(const fs::path& file) {
    std::vector<json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line, nullptr, false));
    return lines;
}

TEST(RaceTrace, EveryRacerEveryTenthOfASecondAndTheRaceUnchanged) {
    const fs::path dir = Folder("trace-single");
    const std::string race = "--track Harbour --vehicle CarB --laps 1 --opponents 3 --seed 11";
    const json traced = RaceJson(dir, race + " --trace '" + (dir / "t.jsonl").string() + "'");
    fs::remove(dir / "s.db");
    const json plain = RaceJson(dir, race);
    ASSERT_TRUE(traced.is_object() && plain.is_object());
    EXPECT_EQ(traced["poseHash"], plain["poseHash"]) << "tracing a race changes nothing in it";

    const std::vector<json> lines = ReadLines(dir / "t.jsonl");
    ASSERT_FALSE(lines.empty());
    std::map<std::string, std::vector<json>> byRacer;
    std::set<std::string> keys;
    for (const json& l : lines) {
        ASSERT_TRUE(l.is_object());
        for (auto& [k, v] : l.items()) keys.insert(k);
        const json& c = l["contact"];
        EXPECT_TRUE(c.is_null() || c == "barrier" || c == "racer") << l;
        byRacer[l["racer"].get<std::string>()].push_back(l);
    }
    EXPECT_EQ(keys, (std::set<std::string>{"t", "racer", "x", "y", "z", "speed", "rank", "lap", "progress", "offset", "contact"}));
    ASSERT_EQ(byRacer.size(), 4u);
    std::vector<double> startOffsets;
    for (const json& racer : traced["racers"]) {
        const std::string name = racer["name"].get<std::string>();
        SCOPED_TRACE(name);
        const std::vector<json>& mine = byRacer[name];
        ASSERT_GT(mine.size(), 100u);
        EXPECT_EQ(mine.size(), byRacer.begin()->second.size()) << "every racer has a line at every time";
        EXPECT_DOUBLE_EQ(mine.front()["t"].get<double>(), 0.0) << "from GO";
        // A tenth of a second apart, and a last line when the race ends between two.
        for (size_t k = 1; k + 1 < mine.size(); ++k) ASSERT_NEAR(mine[k]["t"].get<double>() - mine[k - 1]["t"].get<double>(), 0.1, 0.011);
        const double lastGap = mine.back()["t"].get<double>() - mine[mine.size() - 2]["t"].get<double>();
        EXPECT_TRUE(lastGap > 0 && lastGap < 0.111) << lastGap;
        // Off the grid behind the start line, a lap of the racing line later at the finish.
        EXPECT_LT(mine.front()["progress"].get<double>(), 0.0);
        EXPECT_NEAR(mine.front()["speed"].get<double>(), 0.0, 0.5);
        EXPECT_GT(mine.back()["progress"].get<double>(), 800.0);
        EXPECT_EQ(mine.back()["lap"].get<int>(), racer["lap"].get<int>());
        EXPECT_EQ(mine.back()["rank"].get<int>(), racer["rank"].get<int>());
        startOffsets.push_back(mine.front()["offset"].get<double>());
    }
    // The grid's two columns stand 6 m apart across the racing line.
    ASSERT_FALSE(startOffsets.empty());
    const auto [left, right] = std::minmax_element(startOffsets.begin(), startOffsets.end());
    EXPECT_NEAR(*right - *left, 6.0, 0.5);
}

TEST(RaceTrace, ASweepWritesOneTraceASeedAndAddsUpTheRacingFigures) {
    const fs::path dir = Folder("trace-sweep");
    const vanta_test::ProgramOutput run = vanta_test::RunVanta(
        "race --headless --json --jobs 2 --seeds 3-4 --laps 1 --opponents 3 --trace '" + (dir / "traces").string() + "'");
    const json out = json::parse(run.out, nullptr, false);
    ASSERT_TRUE(out.is_object() && out.contains("summary")) << run.out;
    EXPECT_TRUE(fs::is_regular_file(dir / "traces" / "3.jsonl"));
    EXPECT_TRUE(fs::is_regular_file(dir / "traces" / "4.jsonl"));
    int stops = 0, hard = 0, leads = 0;
    for (const json& race : out["races"]) {
        int racerStops = 0, racerHard = 0;
        for (const json& r : race["racers"]) {
            racerStops += r["stops"].get<int>();
            racerHard += r["hardContacts"].get<int>();
            EXPECT_EQ(r["stops"].get<size_t>(), r["stopsAt"].size());
        }
        EXPECT_EQ(race["stops"].get<int>(), racerStops);
        EXPECT_EQ(race["hardContacts"].get<int>(), racerHard);
        EXPECT_TRUE(race["spreadSeconds"].is_number()) << "four finishers have a spread";
        stops += racerStops;
        hard += racerHard;
        leads += race["leadChanges"].get<int>();
    }
    const json& s = out["summary"];
    EXPECT_EQ(s["stops"].get<int>(), stops);
    EXPECT_EQ(s["hardContacts"].get<int>(), hard);
    EXPECT_EQ(s["leadChanges"].get<int>(), leads);
    EXPECT_TRUE(s["medianSpreadSeconds"].is_number());
    EXPECT_TRUE(s.contains("stopsPer100Laps") && s.contains("hardContactsPer100Laps") && s.contains("racesWithLeadChange"));
}

}  // namespace
