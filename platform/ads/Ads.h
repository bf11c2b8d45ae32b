#pragma once
// The ads network as the game sees it: a banner, interstitials and the one shared rewarded
// video, each loaded by unit id and shown on request, with their events.
//
// This build carries a local stand-in for the network: nothing leaves the machine. A load
// completes after `loadLatency` seconds of real time (ads ignore the game's time scale, as a
// paused game still shows them), and `fillRate` of the requests get an ad (the others fail
// with "No fill"; which ones is fixed by the request count, so runs repeat). A shown ad is a
// full-screen placeholder for `showSeconds`. Every event is delivered from the engine's
// tick, on the main loop, never from inside the call that caused it.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Event.h"

namespace engine {

struct AdNetworkSettings {
    float loadLatency = 1.0f;   // seconds from a load request to its outcome
    float fillRate = 1.0f;      // share of requests that get an ad, 0..1
    float showSeconds = 3.0f;   // how long a shown ad covers the screen
};

class AdNetwork {
public:
    // Starts the network; `done` runs on the next tick.
    static void Initialize(std::function<void()> done = nullptr);
    static bool initialized();
    static AdNetworkSettings& settings();
    // Reads "adLoadLatency", "adFillRate" and "adShowSeconds" from the build settings.
    static void ReadBuildSettings();
    // A full-screen ad is up now (its placeholder covers the window).
    static bool showing();
    // What the placeholder says, for tests and the window ("" when nothing shows).
    static std::string showingText();
    // Requests made so far, filled or not.
    static int requests();
};

class InterstitialAd : public std::enable_shared_from_this<InterstitialAd> {
public:
    static std::shared_ptr<InterstitialAd> Create(std::string unitId);
    void Load();
    bool IsLoaded() const;
    // Shows the loaded ad; a shown ad is used up. Nothing happens when none is loaded.
    void Show();
    void Destroy();
    const std::string& unitId() const;

    Event<> OnAdLoaded;
    Event<std::string> OnAdFailedToLoad;
    Event<> OnAdOpening;
    Event<> OnAdClosed;

private:
    explicit InterstitialAd(std::string unitId) : unitId_(std::move(unitId)) {}
    std::string unitId_;
    bool loading_ = false;
    bool loaded_ = false;
    bool destroyed_ = false;
};

class RewardedVideoAd {
public:
    // The network's one shared rewarded video.
    static RewardedVideoAd& Instance();
    void Load(const std::string& unitId);
    bool IsLoaded() const;
    // Plays the loaded video: opening, started, then at its end rewarded and closed.
    void Show();

    Event<> OnAdLoaded;
    Event<std::string> OnAdFailedToLoad;
    Event<> OnAdOpening;
    Event<> OnAdStarted;
    Event<double, std::string> OnAdRewarded;  // amount, type
    Event<> OnAdClosed;
    Event<> OnAdLeavingApplication;

    // Forgets listeners and state (engine start-up and shutdown).
    static void Reset();

private:
    std::string unitId_;
    bool loading_ = false;
    bool loaded_ = false;
    bool playing_ = false;
};

// A standard-size banner along one edge of the screen.
class BannerView : public std::enable_shared_from_this<BannerView> {
public:
    enum class Position { Top, Bottom };
    static std::shared_ptr<BannerView> Create(std::string unitId, Position position);
    ~BannerView();
    void Load();
    bool IsLoaded() const { return loaded_; }
    void Destroy();
    bool destroyed() const { return destroyed_; }
    // Banners up on the screen now.
    static int shown();

private:
    BannerView(std::string unitId, Position position) : unitId_(std::move(unitId)), position_(position) {}
    std::string unitId_;
    Position position_;
    bool loaded_ = false;
    bool destroyed_ = false;
};

// The system's share sheet. The stand-in writes the share to the log ("Share: ...") and keeps
// it for tests; the file stays where the game wrote it.
struct ShareRequest {
    std::string text;
    std::string filePath;
    std::string url;
    std::string subject;
    std::string mimeType;
    bool showChooser = true;
    std::string chooserTitle;
};

class ShareSheet {
public:
    static void Share(const ShareRequest& request);
    static int shareCount();
    static const ShareRequest& last();
};

}  // namespace engine
