/*
 * Keeps one interstitial and one rewarded video requested ahead of need, and pays a watched video
 * out to a menu. OnFirstFrame connects the handlers to the shared video before the first requests
 * go out; after that, showing an interstitial, closing a video or failing to load one leads to the
 * next request. A reward arrives through its handler, which reads the static RewardedAdIndex to
 * pick the menu, so callers set the index before UserChoseToWatchAd. Banners stand apart and load
 * only when asked for.
 */
#include "shell/AdmobAdsCalling.h"

#include <sstream>

#include "platform/core/Scenes.h"
#include "shell/MainMenuManager.h"
#include "shell/MenuManager.h"

void AdmobAdsCalling::OnCreate() {
    // The first wrapper created stays the only one.
    if (engine::Scene::FindAllByTag("Admob").size() > 1) {
        // The count includes this object, so 2 or more means another wrapper was here first. The
        // flag keeps OnFirstFrame from connecting a second set of handlers, should it still run
        // before the object is gone; with two sets one reward would be paid twice.
        duplicate_ = true;
        engine::Destroy(&sceneObject());
    }
}

void AdmobAdsCalling::OnFirstFrame() {
    if (duplicate_) return;
    engine::KeepAcrossLoads(&sceneObject());
    engine::AdNetwork::Initialize([] {});

    // The shared video outlives this wrapper only at shutdown; the handlers check it is still here.
    rewardBasedVideo = &engine::RewardedVideoAd::Instance();
    engine::Ref<AdmobAdsCalling> self(this);
    rewardBasedVideo->OnAdLoaded.Connect([] { engine::Log::Info("HandleRewardBasedVideoLoaded event received"); });
    rewardBasedVideo->OnAdFailedToLoad.Connect([self](const std::string& message) {
        engine::Log::Info("HandleRewardBasedVideoFailedToLoad event received with message: " + message);
        if (self) self->RequestRewardBasedVideo();
    });
    rewardBasedVideo->OnAdOpening.Connect([] { engine::Log::Info("HandleRewardBasedVideoOpened event received"); });
    rewardBasedVideo->OnAdStarted.Connect([] { engine::Log::Info("HandleRewardBasedVideoStarted event received"); });
    // The reward only pays out. The next video is requested on closing, so one closed early is
    // replaced as well.
    rewardBasedVideo->OnAdRewarded.Connect([self](double amount, const std::string& type) {
        if (self) self->HandleRewardBasedVideoRewarded(amount, type);
    });
    rewardBasedVideo->OnAdClosed.Connect([self] {
        engine::Log::Info("HandleRewardBasedVideoClosed event received");
        if (self) self->RequestRewardBasedVideo();
    });
    rewardBasedVideo->OnAdLeavingApplication.Connect(
        [] { engine::Log::Info("HandleRewardBasedVideoLeftApplication event received"); });

    RequestInterstitial();
    RequestRewardBasedVideo();
}

void AdmobAdsCalling::OnDestroyed() {
    if (interstitial) interstitial->Destroy();
}

// ---- showing --------------------------------------------------------------------------------

void AdmobAdsCalling::ShowInterstial() {
    if (interstitial && interstitial->IsLoaded()) interstitial->Show();
    RequestInterstitial();
}

void AdmobAdsCalling::UserChoseToWatchAd() {
    if (isAvailable()) rewardBasedVideo->Show();
    else RequestRewardBasedVideo();
}

bool AdmobAdsCalling::isAvailable() const { return rewardBasedVideo && rewardBasedVideo->IsLoaded(); }

void AdmobAdsCalling::ShowBanner() { RequestBanner(); }

void AdmobAdsCalling::DestroyBanner() {
    if (bannerView) bannerView->Destroy();
}

// ---- requests -------------------------------------------------------------------------------

void AdmobAdsCalling::RequestInterstitial() {
    ++interstitialRequests_;
    interstitial = engine::InterstitialAd::Create(engine::Scenes::BuildSetting("interstitialAdUnit"));
    interstitial->Load();
}

// Goes through Instance() rather than the member, which is null until OnFirstFrame has run.
// isAvailable returns false until then, so an early UserChoseToWatchAd ends up here.
void AdmobAdsCalling::RequestRewardBasedVideo() {
    ++rewardedRequests_;
    engine::RewardedVideoAd::Instance().Load(engine::Scenes::BuildSetting("rewardedAdUnit"));
}

void AdmobAdsCalling::RequestBanner() {
    // A new banner each time; the previous one stays up until destroyed, as on a device.
    bannerView = engine::BannerView::Create(engine::Scenes::BuildSetting("bannerAdUnit"),
                                            engine::BannerView::Position::Bottom);
    bannerView->Load();
}

// ---- payout ---------------------------------------------------------------------------------

void AdmobAdsCalling::HandleRewardBasedVideoRewarded(double amount, const std::string& type) {
    std::ostringstream line;
    line << "HandleRewardBasedVideoRewarded event received for " << amount << " " << type;
    engine::Log::Info(line.str());
    // The route is whatever the last caller set just before asking.
    if (RewardedAdIndex == 2) {
        // FreeGiftComplete takes no argument, so amount and type go no further than the log. If
        // the scene lacks the chosen menu object or its component, nothing is paid.
        if (engine::SceneObject* g = engine::Scene::FindByName("MainMenuManager"))
            if (auto* m = g->Get<MainMenuManager>()) m->FreeGiftComplete();
    } else {
        if (engine::SceneObject* g = engine::Scene::FindByName("Menu_Manager"))
            if (auto* m = g->Get<Vanta::MenuManager>()) m->FreeGiftComplete();
    }
}

ENGINE_REGISTER_COMPONENT(AdmobAdsCalling)
