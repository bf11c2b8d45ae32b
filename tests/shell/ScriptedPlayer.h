#pragma once
// Plays the real game through its screens with `vanta play --input-script`, headless or in a
// window under a virtual display, each walk with a store of its own, and reads the store after.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/Program.h"

namespace vanta_test {

// The first launch up to the main menu: consent given, a name typed.
inline constexpr const char* kFirstLaunch =
    "wait 5\n"
    "click \"ACCEPT\"\n"
    "wait 80\n"
    "click \"Type your name\"\n"
    "type \"Rider\"\n"
    "key Return\n"
    "click \"DONE\"\n";

class ScriptedPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::path(VANTA_TEST_OUTPUT_DIR) / "walks" / (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    static bool HaveVirtualDisplay() {
        return RunProgram("command -v xvfb-run >/dev/null 2>&1 && echo yes").out.find("yes") != std::string::npos;
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::string store() const { return Path("store.db"); }

    // Runs `script` (one step a line) and gives the exit code and everything printed.
    ProgramOutput Play(const std::string& script, const std::string& options = "", bool window = false) {
        const std::string file = Path("walk" + std::to_string(++walks_) + ".txt");
        std::ofstream(file) << script;
        const std::string args = "--no-sound --store " + store() + " --input-script " + file + " " + options;
        if (!window) return RunVanta("play --headless " + args, "2>&1");
        // Under the sanitizers the window's walk is not leak-checked: the display's libraries
        // (the bus, the software OpenGL driver) keep memory to the end, as the screenshot
        // tests say; the game's own code is leak-checked by the headless walks.
        return RunProgram("ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1280x720x24' " + std::string(VANTA_EXECUTABLE) +
                          " play " + args + " 2>&1");
    }
    // A stored value as `vanta store get` prints it ("" when the key is missing).
    std::string Stored(const std::string& key) const {
        std::string v = RunVanta("store --store " + store() + " get '" + key + "'").out;
        while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
        return v;
    }
    void SetStored(const std::string& key, const std::string& type, const std::string& value) const {
        ASSERT_EQ(RunVanta("store --store " + store() + " set " + key + " " + type + " " + value).exitCode, 0) << key;
    }

private:
    std::filesystem::path dir_;
    int walks_ = 0;
};

}  // namespace vanta_test
