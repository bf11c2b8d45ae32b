#include "shell/Test.h"

#include "platform/ads/Ads.h"
#include "platform/core/Scenes.h"
#include "shell/UiWiring.h"

void Test::ShareScreenshotWithText(const std::string&) {
    const std::string path = engine::App::dataPath() + "/" + ScreenshotName;
    // A share always sends this frame, never the picture of an earlier press.
    if (engine::File::Exists(path)) engine::File::Delete(path);
    StartRoutine(ShareWhenWritten(path, engine::Scenes::BuildSetting("gameStoreLink")));
}

engine::Routine Test::ShareWhenWritten(std::string path, std::string link) {
    // The picture is of the finished frame.
    co_await engine::EndOfFrame{};
    engine::Screenshot::Capture(ScreenshotName);
    // Checked on the real clock: a paused race (time scale 0) still shares.
    while (!engine::File::Exists(path)) co_await engine::WaitRealSeconds{0.05f};
    engine::ShareSheet::Share({link, path, "", "", "image/png", true, ""});
}

ENGINE_REGISTER_COMPONENT(Test)

namespace {
[[maybe_unused]] const bool kActions = shell_wiring::On("Test", "ShareScreenshotWithText", &Test::ShareScreenshotWithText);
}  // namespace
