#include "shell/AdmobAdsCalling.h"

void AdmobAdsCalling::OnCreate() {
    // The first wrapper created stays the only one.
    if (engine::Scene::FindAllByTag("Admob").size() > 1) engine::Destroy(&sceneObject());
}

void AdmobAdsCalling::OnFirstFrame() {
    engine::KeepAcrossLoads(&sceneObject());
    RequestInterstitial();
    RequestRewardBasedVideo();
}

void AdmobAdsCalling::ShowInterstial() {
    if (interstitialLoaded) interstitialLoaded = false;  // shown: the next one must load anew
    RequestInterstitial();
}

void AdmobAdsCalling::UserChoseToWatchAd() {
    if (rewardedLoaded) {
        rewardedLoaded = false;
        return;
    }
    RequestRewardBasedVideo();
}

void AdmobAdsCalling::ShowBanner() { RequestBanner(); }

void AdmobAdsCalling::DestroyBanner() { bannerShown = false; }

void AdmobAdsCalling::RequestInterstitial() { ++interstitialRequests_; }

void AdmobAdsCalling::RequestRewardBasedVideo() { ++rewardedRequests_; }

void AdmobAdsCalling::RequestBanner() { bannerShown = true; }

ENGINE_REGISTER_COMPONENT(AdmobAdsCalling)
