/*
 * Simulates an ad network locally, with timers in place of real requests. Loading or showing an ad
 * changes its flags at once and queues its outcome in one shared list; a hook after each engine
 * tick delivers what has fallen due and takes down the full-screen cover when its time is up. The
 * list, counters and settings live in the current World and are cleared when the engine module
 * starts and stops. Queued callbacks hold weak pointers, or a generation number for the shared
 * video, so an ad that is gone by then is skipped.
 */
#include "platform/ads/Ads.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Core.h"
#include "platform/core/Scenes.h"
#include "platform/core/World.h"
#include "platform/ui/Widget.h"

namespace engine {

namespace {

// `due` is a point in time on the RealNow clock, not a delay; After adds the delay to the current
// time.
struct Pending {
    double due = 0;  // real seconds
    std::function<void()> fire;
};

struct NetworkState {
    AdNetworkSettings settings;
    bool initialized = false;
    int requests = 0;
    int shares = 0;
    ShareRequest lastShare;
    std::vector<Pending> pending;
    Ref<SceneObject> placeholder;
    Ref<Text> placeholderText;
    double placeholderUntil = 0;
    int banners = 0;
};
// Looks the state up in the current World on each call, so nothing here should hold the reference
// beyond one operation.
NetworkState& N() {
    return World::Current().Part<NetworkState, struct SPart>();
}

double RealNow() { return Clock::realNowPrecise(); }

void After(double seconds, std::function<void()> fire) {
    N().pending.push_back({RealNow() + std::max(0.0, seconds), std::move(fire)});
}

// Request k (counted from 0) is filled when the running total of the fill rate passes
// a whole number at it: a rate of 0.5 fills every second request, 1 fills all, 0 none.
bool NextRequestFills() {
    // The counter moves on even when the request gets no ad, and banners, interstitials and the
    // video share it. With a rate of 0.3 the totals run 0.3, 0.6, 0.9, 1.2, so the fourth request
    // is the first one filled. The 1e-9 stops a product a hair below a whole number from missing
    // its fill.
    const int k = N().requests++;
    const double rate = std::clamp(static_cast<double>(N().settings.fillRate), 0.0, 1.0);
    return std::floor((k + 1) * rate + 1e-9) > std::floor(k * rate + 1e-9);
}

// The full-screen stand-in for a shown ad: a dark cover with a line of text, on top of
// every other widget, kept while scenes change under it.
void ShowPlaceholder(const std::string& what, double seconds) {
    NetworkState& s = N();
    // A cover that is already up is reused: the new text replaces the old and the end time is
    // counted afresh from now.
    if (!s.placeholder) {
        SceneObject* g = CreateSceneObject("AdPlaceholder");
        KeepAcrossLoads(g);
        g->Add<UiLayer>()->sortingOrder = 1000;
        Image* cover = g->Add<Image>();
        cover->size = {1.f, 1.f};
        cover->color = Color{0.05f, 0.05f, 0.08f, 1.f};
        SceneObject* label = CreateSceneObject("Text", &g->transform());
        Text* t = label->Add<Text>();
        t->size = {0.8f, 0.2f};
        t->fontSize = 36;
        t->alignment = Anchor::MiddleCenter;
        s.placeholder = g;
        s.placeholderText = t;
    }
    if (s.placeholderText) s.placeholderText->text = what;
    s.placeholderUntil = RealNow() + seconds;
}

void HidePlaceholder() {
    NetworkState& s = N();
    if (s.placeholder) DestroyImmediate(s.placeholder.get());
    s.placeholder.reset();
    s.placeholderText.reset();
}

// Delivers what is due, in the order it was asked for; events may queue further ones.
void Pump() {
    NetworkState& s = N();
    const double now = RealNow();
    for (size_t i = 0; i < s.pending.size();) {
        if (s.pending[i].due <= now) {
            // The callback is moved out and its entry erased before it runs, because it may queue
            // more events and so reallocate the vector under the loop.
            auto fire = std::move(s.pending[i].fire);
            s.pending.erase(s.pending.begin() + static_cast<long>(i));
            if (fire) fire();
            i = 0;  // a fired event may have changed the list
            continue;
        }
        ++i;
    }
    // Checked after the events, so a close handler that shows another ad has already moved
    // placeholderUntil forward and the cover stays up.
    if (s.placeholder && now >= s.placeholderUntil) HidePlaceholder();
}

// Events still queued are dropped without being fired. The placeholder references are only let go
// here; unlike HidePlaceholder, this does not destroy the object.
void ResetNetwork() {
    NetworkState& s = N();
    s.pending.clear();
    s.placeholder.reset();
    s.placeholderText.reset();
    s.initialized = false;
    s.requests = 0;
    s.shares = 0;
    s.lastShare = {};
    s.banners = 0;
    s.settings = {};
    RewardedVideoAd::Reset();
}

const bool kModule = Engine::RegisterModule(
    "ads", 120,
    [] {
        ResetNetwork();
        // Has to follow ResetNetwork, which puts the settings back to their defaults; keys absent
        // from the build settings then keep those defaults.
        AdNetwork::ReadBuildSettings();
        Engine::AddPhaseHook(EnginePhase::AfterTick, [] { Pump(); });
    },
    [] { ResetNetwork(); });

}  // namespace

// ---- network --------------------------------------------------------------------------------

void AdNetwork::Initialize(std::function<void()> done) {
    // The flag reads true as soon as this returns, while `done` waits for Pump.
    N().initialized = true;
    After(0, [done = std::move(done)] {
        if (done) done();
    });
}

bool AdNetwork::initialized() { return N().initialized; }
AdNetworkSettings& AdNetwork::settings() { return N().settings; }

void AdNetwork::ReadBuildSettings() {
    const auto& b = Scenes::BuildSettings();
    auto number = [&](const char* key, float& out) {
        // A missing or non-numeric entry leaves the current value alone.
        if (b.contains(key) && b[key].is_number()) out = b[key].get<float>();
    };
    number("adLoadLatency", N().settings.loadLatency);
    number("adFillRate", N().settings.fillRate);
    number("adShowSeconds", N().settings.showSeconds);
}

bool AdNetwork::showing() { return static_cast<bool>(N().placeholder); }
std::string AdNetwork::showingText() { return N().placeholderText ? N().placeholderText->text : std::string(); }
int AdNetwork::requests() { return N().requests; }

// ---- interstitial ---------------------------------------------------------------------------

std::shared_ptr<InterstitialAd> InterstitialAd::Create(std::string unitId) {
    // The constructor is private, so make_shared cannot reach it. The object must be owned by a
    // shared_ptr for weak_from_this in Load and Show to work.
    return std::shared_ptr<InterstitialAd>(new InterstitialAd(std::move(unitId)));
}

void InterstitialAd::Load() {
    if (destroyed_ || loading_ || loaded_) return;
    loading_ = true;
    // Decided when the request is made rather than when it completes, so the pattern of fills
    // follows the order of the Load calls.
    const bool fills = NextRequestFills();
    std::weak_ptr<InterstitialAd> self = weak_from_this();
    After(N().settings.loadLatency, [self, fills] {
        auto ad = self.lock();
        if (!ad || ad->destroyed_) return;
        // The flags are settled before the event fires, so a handler may call Show on success or
        // Load again on failure.
        ad->loading_ = false;
        if (fills) {
            ad->loaded_ = true;
            ad->OnAdLoaded.Fire();
        } else {
            ad->OnAdFailedToLoad.Fire("No fill");
        }
    });
}

bool InterstitialAd::IsLoaded() const { return loaded_ && !destroyed_; }

void InterstitialAd::Show() {
    if (!IsLoaded()) return;
    // The ad is used up right away, so the next Load is accepted while this one still covers the
    // screen.
    loaded_ = false;
    const double seconds = N().settings.showSeconds;
    ShowPlaceholder("Advertisement\n(" + unitId_ + ")", seconds);
    std::weak_ptr<InterstitialAd> self = weak_from_this();
    // Both events need only the object to be alive: Destroy during the show does not hold back
    // OnAdClosed, but dropping the last shared_ptr does.
    After(0, [self] {
        if (auto ad = self.lock()) ad->OnAdOpening.Fire();
    });
    After(seconds, [self] {
        if (auto ad = self.lock()) ad->OnAdClosed.Fire();
    });
}

void InterstitialAd::Destroy() { destroyed_ = true; }
const std::string& InterstitialAd::unitId() const { return unitId_; }

// ---- rewarded video -------------------------------------------------------------------------

namespace {
std::unique_ptr<RewardedVideoAd>& SharedVideo() {
    return World::Current().Part<std::unique_ptr<RewardedVideoAd>, struct VideoPart>();
}
// Bumped by every reset, so events of an old run never reach the new one.
int& VideoGeneration() {
    return World::Current().Part<int, struct GPart>();
}
}  // namespace

// Created on first use and again after a Reset, which destroys the old object; fetch it anew
// instead of keeping the reference across a reset.
RewardedVideoAd& RewardedVideoAd::Instance() {
    if (!SharedVideo()) SharedVideo() = std::make_unique<RewardedVideoAd>();
    return *SharedVideo();
}

void RewardedVideoAd::Reset() {
    SharedVideo().reset();
    ++VideoGeneration();
}

void RewardedVideoAd::Load(const std::string& unitId) {
    // Unlike an interstitial, the video also refuses to load while it is playing, since one object
    // serves every request.
    if (loading_ || loaded_ || playing_) return;
    unitId_ = unitId;
    loading_ = true;
    const bool fills = NextRequestFills();
    const int generation = VideoGeneration();
    After(N().settings.loadLatency, [fills, generation] {
        // Tested before Instance(), which would otherwise create a new video just to receive an
        // event of the old run.
        if (generation != VideoGeneration()) return;
        RewardedVideoAd& v = Instance();
        v.loading_ = false;
        if (fills) {
            v.loaded_ = true;
            v.OnAdLoaded.Fire();
        } else {
            v.OnAdFailedToLoad.Fire("No fill");
        }
    });
}

bool RewardedVideoAd::IsLoaded() const { return loaded_; }

void RewardedVideoAd::Show() {
    if (!loaded_) return;
    loaded_ = false;
    playing_ = true;
    const double seconds = N().settings.showSeconds;
    ShowPlaceholder("Rewarded video\n(" + unitId_ + ")", seconds);
    const int generation = VideoGeneration();
    After(0, [generation] {
        if (generation != VideoGeneration()) return;
        Instance().OnAdOpening.Fire();
        Instance().OnAdStarted.Fire();
    });
    After(seconds, [generation] {
        if (generation != VideoGeneration()) return;
        RewardedVideoAd& v = Instance();
        // Cleared before the events so that a handler can already load the next video. The reward
        // comes before the close, so a close handler can tell whether it was earned.
        v.playing_ = false;
        v.OnAdRewarded.Fire(1.0, "Reward");
        v.OnAdClosed.Fire();
    });
}

// ---- banner ---------------------------------------------------------------------------------

std::shared_ptr<BannerView> BannerView::Create(std::string unitId, Position position) {
    return std::shared_ptr<BannerView>(new BannerView(std::move(unitId), position));
}

BannerView::~BannerView() {
    // Destroy has already taken its banner off the count, so only a loaded banner that was never
    // destroyed is subtracted here.
    if (loaded_ && !destroyed_) --N().banners;
}

void BannerView::Load() {
    if (destroyed_ || loaded_) return;
    const bool fills = NextRequestFills();
    std::weak_ptr<BannerView> self = weak_from_this();
    After(N().settings.loadLatency, [self, fills] {
        auto b = self.lock();
        // A request without a fill ends silently: no event reports it, and loaded_ stays false so
        // Load can be called again.
        if (!b || b->destroyed_ || !fills) return;
        b->loaded_ = true;
        ++N().banners;
    });
}

// Destroying a banner before its load completes leaves the count alone, and the pending callback
// then sees destroyed_ and does not add it.
void BannerView::Destroy() {
    if (destroyed_) return;
    if (loaded_) --N().banners;
    destroyed_ = true;
}

int BannerView::shown() { return N().banners; }

// ---- share sheet ----------------------------------------------------------------------------

void ShareSheet::Share(const ShareRequest& request) {
    NetworkState& s = N();
    ++s.shares;
    // Keeps a full copy, so last() stays valid after the caller's request is gone, until the next
    // share or reset replaces it.
    s.lastShare = request;
    Log::Info("Share: \"" + request.text + "\" with " + request.filePath + " (" + request.mimeType + ")");
}

int ShareSheet::shareCount() { return N().shares; }
const ShareRequest& ShareSheet::last() { return N().lastShare; }

}  // namespace engine
