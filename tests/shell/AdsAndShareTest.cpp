// The simulated ad network (latency, fill, events on the main loop, the placeholder) and the
// screenshot share.
#include <filesystem>

#include "platform/ads/Ads.h"
#include "shell/Test.h"
#include "tests/shell/ShellScene.h"

namespace vanta_test {
namespace {

class AdsAndShareTest : public ShellScene {};

TEST_F(AdsAndShareTest, LoadsArriveAfterTheLatencyAndOnlyAtTheFillRate) {
    // The expected count is the fill rate times the eight loads, so 0.25 gives 2. It is matched
    // exactly, so the fill has to be a fixed share of the loads, not a chance taken on each.
    struct Case {
        float fill;
        int filledOfEight;
    } cases[] = {{1.f, 8}, {0.5f, 4}, {0.25f, 2}, {0.f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fill);
        // gtest runs SetUp once per test, not per case, so each case ends the running fixture and
        // starts another before writing its settings.
        TearDown();
        SetUp();
        engine::AdNetwork::settings().fillRate = c.fill;
        engine::AdNetwork::settings().loadLatency = 0.5f;
        int loaded = 0, failed = 0;
        // Holds every ad past its own loop pass, until the latency is over. The handlers write to
        // the counters by reference, so the counters are declared first and outlive the list.
        std::vector<std::shared_ptr<engine::InterstitialAd>> ads;
        for (int i = 0; i < 8; ++i) {
            auto ad = engine::InterstitialAd::Create("unit");
            ad->OnAdLoaded.Connect([&] { ++loaded; });
            ad->OnAdFailedToLoad.Connect([&](const std::string& why) {
                EXPECT_EQ(why, "No fill");
                ++failed;
            });
            ad->Load();
            ads.push_back(ad);
        }
        EXPECT_EQ(loaded + failed, 0);  // never inside the call
        Seconds(0.4f);
        EXPECT_EQ(loaded + failed, 0);
        // 0.4 + 0.2 = 0.6 seconds, just past the 0.5 second latency.
        Seconds(0.2f);
        EXPECT_EQ(loaded, c.filledOfEight);
        EXPECT_EQ(failed, 8 - c.filledOfEight);
    }
}

TEST_F(AdsAndShareTest, AShownInterstitialCoversTheScreenForAFewSecondsAndIsUsedUp) {
    engine::AdNetwork::settings().showSeconds = 2.f;
    auto ad = engine::InterstitialAd::Create("unit");
    bool closed = false;
    ad->OnAdClosed.Connect([&] { closed = true; });
    ad->Show();  // not loaded: nothing
    EXPECT_FALSE(engine::AdNetwork::showing());
    ad->Load();
    // Only showSeconds is set here, so this wait has to outlast the default load latency.
    Seconds(1.1f);
    ASSERT_TRUE(ad->IsLoaded());
    ad->Show();
    EXPECT_TRUE(engine::AdNetwork::showing());
    // The ad is spent as soon as it is shown, not when it closes.
    EXPECT_FALSE(ad->IsLoaded());
    // The placeholder stays up across a scene change.
    Open("Consent");
    EXPECT_TRUE(engine::AdNetwork::showing());
    Seconds(2.1f);
    EXPECT_FALSE(engine::AdNetwork::showing());
    EXPECT_TRUE(closed);
}

TEST_F(AdsAndShareTest, AFailedVideoIsAskedForAgainAtOnce) {
    engine::AdNetwork::settings().fillRate = 0.f;
    Open("Consent");
    auto* ads = Find("Admob")->Get<AdmobAdsCalling>();
    Seconds(1.1f);
    EXPECT_TRUE(log->Contains("HandleRewardBasedVideoFailedToLoad event received with message: No fill"));
    // One request that failed and the one its failure set off. A longer wait could let the second
    // fail too and raise the count.
    EXPECT_EQ(ads->rewardedRequests(), 2);
    EXPECT_FALSE(ads->isAvailable());
}

TEST_F(AdsAndShareTest, ASecondShareReplacesTheFirstScreenshot) {
    engine::SceneObject* g = engine::CreateSceneObject("Share");
    auto* share = g->Add<::Test>();
    const std::string path = engine::App::dataPath() + "/screenshot.png";
    std::filesystem::create_directories(engine::App::dataPath());
    // Clears a picture left by an earlier run; removing a missing file is no error.
    std::filesystem::remove(path);

    share->ShareScreenshotWithText("ignored");
    Frames(2);
    ASSERT_EQ(engine::ShareSheet::shareCount(), 1);
    EXPECT_EQ(engine::ShareSheet::last().filePath, path);
    EXPECT_EQ(engine::ShareSheet::last().text, engine::Scenes::BuildSetting("gameStoreLink"));
    EXPECT_EQ(engine::ShareSheet::last().mimeType, "image/png");
    EXPECT_TRUE(log->Contains("Share: \"" + engine::Scenes::BuildSetting("gameStoreLink") + "\" with " + path + " (image/png)"));
    // Throws if the file is missing, so this also proves the first share wrote it.
    const auto first = std::filesystem::last_write_time(path);

    // The old picture is gone the moment the second share starts, and a new one replaces it.
    share->ShareScreenshotWithText("ignored");
    // Checked before any frame runs, so the removal must happen inside the call itself.
    EXPECT_FALSE(std::filesystem::exists(path));
    Frames(2);
    EXPECT_EQ(engine::ShareSheet::shareCount(), 2);
    EXPECT_TRUE(std::filesystem::exists(path));
    // Equal times are allowed, since a coarse file clock can stamp both writes alike.
    EXPECT_GE(std::filesystem::last_write_time(path), first);
}

}  // namespace
}  // namespace vanta_test
