// Every shader the window draws with, in every variant, compiles both as the desktop's GLSL
// 3.30 and as GLSL ES 3.00 (what a browser build will hand the card). Checked with the
// reference compiler, glslangValidator; where it is missing the test says so and skips.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/desktop/ShaderText.h"

namespace vanta_test {
namespace {

namespace fs = std::filesystem;
using namespace engine::desktop;

bool HaveValidator() { return std::system("glslangValidator --version > /dev/null 2>&1") == 0; }

// Compiles one stage; the compiler's words on failure.
std::string CompileError(const fs::path& dir, const std::string& name, const char* stage, const std::string& text) {
    const fs::path file = dir / (name + "." + stage);
    std::ofstream(file) << text;
    const fs::path log = dir / (name + ".log");
    const std::string cmd = "glslangValidator '" + file.string() + "' > '" + log.string() + "' 2>&1";
    if (std::system(cmd.c_str()) == 0) return {};
    std::ifstream in(log);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ShaderText, EveryVariantCompilesAsDesktopGlslAndAsGlslEs) {
    if (!HaveValidator()) GTEST_SKIP() << "glslangValidator is not installed (Debian: glslang-tools)";
    const fs::path dir = fs::temp_directory_path() / ("vanta-shaders-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Every stage of every variant in both versions is written out and handed to one run of
    // the compiler; only if that run fails is each file compiled on its own, to name it.
    struct Stage {
        std::string tag;
        const char* stage;
        std::string text;
    };
    std::vector<Stage> stages;
    for (const auto& p : shaders::Programs()) {
        const int variants = p.variants ? 1 << shaders::kLitFeatureCount : 1;
        for (int v = 0; v < variants; ++v) {
            const std::string defines = p.variants ? shaders::LitDefines(v) : std::string();
            for (const char* version : {shaders::kDesktopVersion, shaders::kEsVersion}) {
                const std::string tag = std::string(p.name) + "-" + std::to_string(v) + (version == shaders::kEsVersion ? "-es" : "");
                stages.push_back({tag, "vert", version + defines + p.vertex});
                stages.push_back({tag, "frag", version + defines + p.fragment});
            }
        }
    }
    std::string all = "glslangValidator";
    for (const Stage& s : stages) {
        const fs::path file = dir / (s.tag + "." + s.stage);
        std::ofstream(file) << s.text;
        all += " '" + file.string() + "'";
    }
    all += " > '" + (dir / "all.log").string() + "' 2>&1";
    if (std::system(all.c_str()) != 0)
        for (const Stage& s : stages) {
            SCOPED_TRACE(s.tag);
            EXPECT_EQ(CompileError(dir, s.tag, s.stage, s.text), "");
        }
    EXPECT_GT(stages.size(), 4u * 128u);
    fs::remove_all(dir);
}

// A variant's switches are each set to 0 or 1, so a shader's "#if" never meets a name it
// does not know (which GLSL would read as 0 without a word).
TEST(ShaderText, AVariantSetsEverySwitch) {
    const std::string all = shaders::LitDefines((1 << shaders::kLitFeatureCount) - 1), none = shaders::LitDefines(0);
    for (const char* f : shaders::kLitFeatures) {
        EXPECT_NE(all.find(std::string("#define ") + f + " 1\n"), std::string::npos) << f;
        EXPECT_NE(none.find(std::string("#define ") + f + " 0\n"), std::string::npos) << f;
        EXPECT_NE(std::string(shaders::kLitFragment).find(f), std::string::npos) << f << " is used by the lit shader";
    }
}

}  // namespace
}  // namespace vanta_test
