#include "shell/AdmobAdsCalling.h"

void AdmobAdsCalling::Awake() {
    // The first wrapper created stays the only one.
    if (engine::GameObject::FindGameObjectsWithTag("Admob").size() > 1) engine::Destroy(&gameObject());
}

void AdmobAdsCalling::Start() {
    engine::DontDestroyOnLoad(&gameObject());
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
