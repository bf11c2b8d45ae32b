#pragma once
// The game's one wrapper around the ads network: it keeps an interstitial and a rewarded
// video loaded and shows them when the menus or the race results ask, and sends the gift of
// a watched video to the menu that asked for it. It lives on the object named and tagged
// "Admob", which survives scene changes; a second wrapper brought in by a later scene
// removes itself. The unit ids are build settings ("interstitialAdUnit", "rewardedAdUnit",
// "bannerAdUnit" in content/build.json).
#include <memory>

#include "platform/ads/Ads.h"
#include "platform/core/Core.h"

class AdmobAdsCalling : public engine::Component {
public:
    // Where the payout of the next rewarded video goes: 2 the main menu, else the race menu.
    static inline thread_local int RewardedAdIndex = 0;

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroyed() override;

    // Shows the interstitial when one is loaded; always asks for the next one.
    void ShowInterstial();
    // Shows the rewarded video when loaded; otherwise asks for one (nothing is shown).
    void UserChoseToWatchAd();
    bool isAvailable() const;
    void RewardedIndex(int index) { RewardedAdIndex = index; }
    void ShowBanner();
    void DestroyBanner();

    void RequestInterstitial();
    void RequestRewardBasedVideo();
    void RequestBanner();

    // How many ads were asked for (for tests and the runner).
    int interstitialRequests() const { return interstitialRequests_; }
    int rewardedRequests() const { return rewardedRequests_; }

    BOOST_DESCRIBE_CLASS(AdmobAdsCalling, (engine::Component), (), (), ())

private:
    void HandleRewardBasedVideoRewarded(double amount, const std::string& type);

    std::shared_ptr<engine::InterstitialAd> interstitial;
    engine::RewardedVideoAd* rewardBasedVideo = nullptr;
    std::shared_ptr<engine::BannerView> bannerView;
    bool duplicate_ = false;
    int interstitialRequests_ = 0;
    int rewardedRequests_ = 0;
};
