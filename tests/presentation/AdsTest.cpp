// The ads wrapper stays single across scenes and always asks for the next ad.
#include "shell/AdmobAdsCalling.h"
#include "tests/support/EngineFixture.h"

namespace vanta_test {
namespace {

class AdsTest : public EngineFixture {
protected:
    AdmobAdsCalling* Wrapper() {
        engine::SceneObject* g = engine::CreateSceneObject("Admob");
        g->tag = "Admob";
        return g->Add<AdmobAdsCalling>();
    }
};

TEST_F(AdsTest, TheFirstWrapperStaysTheOnlyOneAndEveryShowAsksForTheNextAd) {
    AdmobAdsCalling* first = Wrapper();
    Frames(1);
    EXPECT_TRUE(first->sceneObject().keptAcrossLoads());
    EXPECT_EQ(first->interstitialRequests(), 1);
    EXPECT_EQ(first->rewardedRequests(), 1);

    const engine::Ref<AdmobAdsCalling> second = Wrapper();
    Frames(1);
    EXPECT_FALSE(second);
    EXPECT_EQ(engine::Scene::FindAllByTag("Admob").size(), 1u);

    // Nothing is loaded here: showing only requests the next ad, and no video is shown.
    first->ShowInterstial();
    first->UserChoseToWatchAd();
    EXPECT_EQ(first->interstitialRequests(), 2);
    EXPECT_EQ(first->rewardedRequests(), 2);
    EXPECT_FALSE(first->isAvailable());
    first->RewardedIndex(2);
    EXPECT_EQ(AdmobAdsCalling::RewardedAdIndex, 2);
}

}  // namespace
}  // namespace vanta_test
