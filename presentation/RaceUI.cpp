/*
 * Drives the in-race display, filling labels, colours, bars and panels from the race manager, the
 * ranking table and the player's vehicle. OnFirstFrame clears the layout and picks panels; OnFrame
 * looks for the player and, once it has one, runs UpdateUI, where the race type's rules write the
 * lines, and then VehicleGUI for speed, gear and needle. Countdown, fail, finish and info texts go
 * through WriteLabel, which also tells the listeners of the current world. Messages and fades run
 * as routines over several frames, and layout buttons arrive through actions registered by name.
 */
#include "presentation/RaceUI.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <initializer_list>
#include <map>
#include <string_view>

#include "platform/core/World.h"
#include "platform/render/WorldText.h"
#include "presentation/CameraManager.h"
#include "presentation/SoundManager.h"
#include "platform/store/Store.h"
#include "platform/ui/Control.h"
#include "platform/ui/Widget.h"
#include "race/DriftPointController.h"
#include "race/RaceManager.h"
#include "race/rules/RaceRules.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "replay/ReplayManager.h"
#include "vehicles/VehicleController.h"

namespace Vanta {

namespace {

using RaceState = RaceManager::RaceState;

// Numbers as the player reads them: 57, 312.5, never "57.000000".
std::string Shortest(float value) {
    char buf[32];
    // Without a precision, to_chars picks the shortest text that reads back as the same float, so
    // 312.5 gives "312.5". It also picks the exponent form where that is shorter: 100000 comes out
    // as "1e+05". No terminator is written, hence the string built from the range.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::to_string(value);
}

// A whole number as text, held for the line it goes into.
class Digits {
public:
    // The longest 64-bit value takes 20 characters with its sign, so the 24-byte buffer cannot run
    // out and the error code needs no check.
    explicit Digits(long long value) { size_ = static_cast<size_t>(std::to_chars(buf_, buf_ + sizeof buf_, value).ptr - buf_); }
    // The view points into this object's own buffer, so it must not outlive the object. A Digits
    // made inside a braced list lives until that whole statement ends, which is long enough for
    // SetText.
    operator std::string_view() const { return {buf_, size_}; }

private:
    char buf_[24];
    size_t size_ = 0;
};

// Puts a line together in a text's own string, and only when it reads otherwise: the HUD
// writes its lines every frame, and once a line has been as long before this allocates
// nothing.
void Assign(std::string& text, std::initializer_list<std::string_view> pieces) {
    size_t length = 0;
    for (std::string_view p : pieces) length += p.size();
    // Only texts of equal length can be the same, so a changed length skips the comparison. "Lap
    // 1/3" to "Lap 2/3" is 7 characters both times: the pieces are compared in turn, the second
    // one differs, and the line is rebuilt.
    if (length == text.size()) {
        size_t at = 0;
        bool same = true;
        for (std::string_view p : pieces) {
            if (text.compare(at, p.size(), p) != 0) {
                same = false;
                break;
            }
            at += p.size();
        }
        if (same) return;
    }
    // The old text is gone before the pieces are appended, so no piece may be a view into this
    // same string.
    text.clear();
    for (std::string_view p : pieces) text.append(p);
}

// A label missing from the layout is skipped here, which is why the callers below write to their
// labels without testing them first.
void SetText(const engine::Ref<engine::Text>& label, std::initializer_list<std::string_view> pieces) {
    if (label) Assign(label->text, pieces);
}
void SetText(const engine::Ref<engine::Text>& label, std::string_view text) { SetText(label, {text}); }
void SetColor(const engine::Ref<engine::Text>& label, const engine::Color& c) {
    if (label) label->color = c;
}
void Show(const engine::Ref<engine::SceneObject>& panel, bool on) {
    if (panel) panel->SetActiveFlag(on);
}
// A row's container is the parent of its position label.
engine::SceneObject* RowContainer(const RaceUI::RacerInfoUI& row) {
    // Callers switch the returned object on and off to show or hide a whole row. The position
    // label therefore needs a parent of its own for each row; under a shared parent, hiding one
    // row would hide its neighbours too. Null means there is no label or no parent.
    if (!row.position) return nullptr;
    engine::Transform* parent = row.position->transform().parent();
    return parent ? &parent->sceneObject() : nullptr;
}

// Each world's race screen tells its own listeners.
struct ShownListeners {
    std::map<int, RaceUI::ShownListener> listeners;
    int nextId = 1;
};
// The list belongs to whichever world is current at the call, so a listener has to be added and
// removed while the same world is current.
std::map<int, RaceUI::ShownListener>& Listeners() { return engine::World::Current().Part<ShownListeners>().listeners; }

}  // namespace

// ---- observers ----------------------------------------------------------------------

int RaceUI::AddShownListener(ShownListener listener) {
    // The counter only goes up, so an id that was removed is not handed out again in that world
    // and a late second removal cannot hit someone else's listener.
    int id = engine::World::Current().Part<ShownListeners>().nextId++;
    Listeners()[id] = std::move(listener);
    return id;
}

void RaceUI::RemoveShownListener(int id) { Listeners().erase(id); }

// The way to write a text that listeners should hear about. They are told even when the text is
// unchanged, but not when the label is missing. Lines written with SetText, or by setting a
// label's text directly, go unannounced.
void RaceUI::WriteLabel(const engine::Ref<engine::Text>& label, const std::string& text, Shown what) {
    if (!label) return;
    label->text = text;
    // Listeners may add or remove listeners; walk a copy of the ids.
    if (Listeners().empty()) return;
    // The copy holds the functions as well as the ids, so a listener removed during this round may
    // still be called once, and one added now is first called at the next write.
    auto copy = Listeners();
    for (auto& [id, fn] : copy)
        if (fn) fn(what, text);
}

// ---- lifecycle ------------------------------------------------------------------------

void RaceUI::OnCreate() { instance = this; }

// ClearUI has to come before the standings are shown again, because it hides every standings row
// that has a container. The two calls at the end do nothing if there is no race manager yet.
void RaceUI::OnFirstFrame() {
    LevelFailText = LevelFailTextOriginal;
    NextBtn = NextBtnOriginal;
    MenuBtn = MenuBtnOriginal;
    Show(LevelFailText, false);
    Show(NextBtn, false);
    Show(MenuBtn, false);

    // The fade runs as a routine next to the rest of the set-up; ScreenFadeOut makes the image
    // opaque first and then lets it clear.
    if (fadeOnStart && screenFade) StartRoutine(ScreenFadeOut(fadeSpeed));

    ClearUI();
    // The race manager may have spawned the racers (and shown the standings rows) before
    // this display's first frame; ClearUI has just hidden them again, so show them anew.
    if (RankManager::instance && RankManager::instance->totalRacers >= 2) RefreshInRaceStandings();
    ConfigureUiBasedOnRaceType();
    UpdateUIPanels();
}

void RaceUI::OnFrame() {
    // Frames without a player go into the search alone. The frame that finds the player returns as
    // well, so the first lines are written one frame later.
    if (!player) {
        FindPlayer();
        return;
    }
    UpdateUI();
    VehicleGUI();
}

void RaceUI::OnDestroyed() {
    // A newer display may already have put itself into instance in its OnCreate; the test keeps
    // this one from wiping that entry as it goes.
    if (instance.get() == this) instance.reset();
}

// An object tagged as the player counts only if it carries Statistics; otherwise player stays
// empty and the next frame tries again. The drift controller is optional, and the drift lines and
// results are skipped without it.
void RaceUI::FindPlayer() {
    engine::SceneObject* p = engine::Scene::FindByTag("Player");
    if (!p) return;
    Statistics* stats = p->Get<Statistics>();
    if (!stats) return;
    player = stats;
    if (auto* d = p->Get<DriftPointController>()) driftpointcontroller = d;
}

Statistics* RaceUI::Player() const { return player.get(); }

// Maps a display row to an entry of the ranking table, both counted from 0. With 6 rows, 10 racers
// and the player at entry 7, first is 6 and tail is 3, so the rows show entries 0, 1, 2, 6, 7, 8.
// With the player last, at entry 9, first is held to 7 and the end of the list reads 7, 8, 9.
int RaceUI::RowEntry(int row, int rows, int racers, int player) {
    // The plain order serves when the player is already in view, when the racers all fit, or when
    // fewer than four rows leave no room for a leader above the group of three. An unknown player,
    // -1, also ends here.
    if (player < rows || rows < 4 || racers <= rows) return row;
    // The last three rows: the racer ahead, the player, the racer behind (or the two ahead
    // when the player is last).
    const int first = std::min(player - 1, racers - 3);
    // Past the test above, first is at least tail + 1, so no entry appears twice, and first + 2
    // stays below racers, so the result is a valid index.
    const int tail = rows - 3;
    return row < tail ? row : first + (row - tail);
}

// Index of the player in the ranking table, or -1 when there is no table, no player yet or no
// matching entry. It is an index, so the place to print is one higher.
int RaceUI::PlayerEntry() const {
    RankManager* ranks = RankManager::instance;
    if (!ranks || !player) return -1;
    const engine::SceneObject* you = &player->sceneObject();
    const auto& table = ranks->racerRanks;
    // The table may be longer than the number of racers in this race or not yet filled up to it;
    // the smaller of the two bounds the search.
    const int racers = std::min(static_cast<int>(table.size()), ranks->totalRacers);
    for (int i = 0; i < racers; ++i)
        if (table[i].racer.get() == you) return i;
    return -1;
}

// ---- set-up -----------------------------------------------------------------------------

void RaceUI::ClearUI() {
    for (auto& row : startingGrid) {
        SetText(row.position, "");
        SetText(row.name, "");
        SetText(row.vehicleName, "");
    }
    for (size_t i = 0; i < racingUI.inRaceStandings.size(); ++i) {
        auto& row = racingUI.inRaceStandings[i];
        // The number is written once in advance; ShowInRaceStandings later overwrites it with the
        // true place. The row itself stays hidden until RefreshInRaceStandings.
        SetText(row.position, std::to_string(i + 1));
        if (engine::SceneObject* container = RowContainer(row)) container->SetActiveFlag(false);
    }
    for (auto& row : raceResults) {
        SetText(row.position, "");
        SetText(row.name, "");
        SetText(row.totalTime, "");
        SetText(row.vehicleName, "");
        SetText(row.bestLapTime, "");
    }
    SetText(racingUI.raceInfo, "");
    SetText(racingUI.countdown, "");
    SetText(racingUI.finishedText, "");
    SetText(rewardTexts.rewardCurrency, "");
    SetText(rewardTexts.rewardVehicle, "");
    SetText(rewardTexts.rewardTrack, "");
}

// Swaps between the ordinary and the drift results panel, so one of the two is always the chosen
// one. The three point targets are written here once, since nothing in the per-frame lines touches
// them again.
void RaceUI::ConfigureUiBasedOnRaceType() {
    RaceManager* rm = RaceManager::instance;
    if (!rm) return;
    const bool drift = RaceRules::Of(*rm).ScoredByDrifting();
    Show(driftUI.driftPanel, drift);
    Show(raceResultsPanel, !drift);
    Show(driftResultsPanel, drift);
    if (drift) {
        SetText(driftUI.goldPoints, engine::FormatN0(rm->goldDriftPoints));
        SetText(driftUI.silverPoints, engine::FormatN0(rm->silverDriftPoints));
        SetText(driftUI.bronzePoints, engine::FormatN0(rm->bronzeDriftPoints));
    }
}

void RaceUI::UpdateUIPanels() {
    RaceManager* rm = RaceManager::instance;
    if (!rm) return;
    // Each panel is matched to one state, so at most one of the six is switched on and a state
    // without a panel hides them all. The state is read at the moment of the call; the per-frame
    // UpdateUI does not repeat this.
    const RaceState s = rm->_raceState;
    Show(startingGridPanel, s == RaceState::StartingGrid);
    Show(racePanel, s == RaceState::Racing);
    Show(pausePanel, s == RaceState::Paused);
    Show(failRacePanel, s == RaceState::KnockedOut);
    Show(raceCompletePanel, s == RaceState::Complete);
    Show(replayPanel, s == RaceState::Replay);
}

// Only switches rows on, one per racer: 6 rows and 4 racers show the first 4 and leave the other
// two as they were. A lone racer has no standings to show.
void RaceUI::RefreshInRaceStandings() {
    RankManager* ranks = RankManager::instance;
    if (!ranks || ranks->totalRacers < 2) return;
    auto& rows = racingUI.inRaceStandings;
    for (size_t i = 0; i < rows.size() && static_cast<int>(i) < ranks->totalRacers; ++i)
        if (engine::SceneObject* container = RowContainer(rows[i])) container->SetActiveFlag(true);
}

// ---- every frame -----------------------------------------------------------------------

void RaceUI::UpdateUI() {
    RaceManager* rm = RaceManager::instance;
    if (!rm || !player) return;

    const RaceRules& rules = RaceRules::Of(*rm);
    // The display is handed over only after both the race manager and the player are known to
    // exist. DefaultUI and the other line writers below dereference both without testing, so they
    // must not be called before this point.
    rules.ShowLines(*this);

    switch (rm->_raceState) {
        case RaceState::StartingGrid: ShowStartingGrid(); break;
        case RaceState::Racing:
            ShowInRaceStandings();
            WrongwayUI();
            break;
        case RaceState::Complete:
            rules.ShowResults(*this);
            break;
        case RaceState::Replay: ShowReplayUI(); break;
        default: break;  // paused, knocked out: the lines only
    }
}

namespace {
// The player's place as the standings show it (the ranking table, sorted every frame), so
// that the line and the list never disagree; the written rank until the table has the player.
void PosLine(const engine::Ref<engine::Text>& label, const Statistics& p, int entry) {
    const int n = RankManager::instance ? RankManager::instance->currentRacers : 0;
    // The entry is counted from 0, so entry 2 of 8 racers reads "Pos 3/8". The second number is
    // the current count of racers, not the total the race began with.
    SetText(label, {"Pos ", Digits(entry >= 0 ? entry + 1 : p.rank), "/", Digits(n)});
}
void LapOfLine(const engine::Ref<engine::Text>& label, const Statistics& p, const RaceManager& rm) {
    SetText(label, {"Lap ", Digits(p.lap), "/", Digits(rm.totalLaps)});
}
}  // namespace

void RaceUI::DefaultUI() {
    const Statistics& p = *player;
    const RaceManager& rm = *RaceManager::instance;
    PosLine(racingUI.rank, p, PlayerEntry());
    LapOfLine(racingUI.lap, p, rm);
    SetText(racingUI.currentLapTime, {"Current ", p.currentLapTime()});
    SetText(racingUI.totalTime, {"Total ", p.totalRaceTime()});
    PrevLapLine();
    SetText(racingUI.bestLapTime, GetBestLapTime());
}

void RaceUI::TimeTrialUI() {
    const Statistics& p = *player;
    PosLine(racingUI.rank, p, PlayerEntry());
    // There is no lap total here, unlike DefaultUI, which prints the lap against the race's number
    // of laps.
    SetText(racingUI.lap, {"Lap ", Digits(p.lap)});
    SetText(racingUI.currentLapTime, {"Current ", p.currentLapTime()});
    SetText(racingUI.totalTime, {"Total ", p.totalRaceTime()});
    PrevLapLine();
    SetText(racingUI.bestLapTime, GetBestLapTime());
}

void RaceUI::CheckpointRaceUI() {
    const Statistics& p = *player;
    const RaceManager& rm = *RaceManager::instance;
    // The total runs over the whole race: 5 checkpoints and 3 laps make 15, so the line reads like
    // "CP 7/15".
    const int total = static_cast<int>(p.checkpoints.size()) * rm.totalLaps;
    PosLine(racingUI.rank, p, PlayerEntry());
    SetText(racingUI.lap, {"CP ", Digits(p.checkpoint), "/", Digits(total)});
    SetText(racingUI.currentLapTime, {"Time : ", p.currentLapTime()});
    // These two lines have no use in this race type and are blanked so that no text from the
    // layout stays on screen.
    SetText(racingUI.totalTime, "");
    SetText(racingUI.previousLapTime, "");
    SetText(racingUI.bestLapTime, GetBestLapTime());
}

void RaceUI::EliminationRaceUI() {
    const Statistics& p = *player;
    const RaceManager& rm = *RaceManager::instance;
    PosLine(racingUI.rank, p, PlayerEntry());
    LapOfLine(racingUI.lap, p, rm);
    // The line that holds the lap time in other race types shows the elimination clock here.
    SetText(racingUI.currentLapTime, {"Time : ", rm.FormatTime(rm.eliminationCounter)});
    SetText(racingUI.totalTime, {"Total ", p.totalRaceTime()});
    PrevLapLine();
    SetText(racingUI.bestLapTime, GetBestLapTime());
}

void RaceUI::DriftRaceUI() {
    const Statistics& p = *player;
    const RaceManager& rm = *RaceManager::instance;
    SetText(racingUI.rank, "");
    LapOfLine(racingUI.lap, p, rm);
    SetText(racingUI.currentLapTime, {"Time ", p.currentLapTime()});
    SetText(racingUI.totalTime, {"Total ", p.totalRaceTime()});
    PrevLapLine();
    SetText(racingUI.bestLapTime, GetBestLapTime());
    if (DriftPointController* d = driftpointcontroller) {
        SetText(driftUI.totalDriftPoints, {engine::FormatN0(d->totalDriftPoints), " Pts"});
        // The running points appear only while there are some, and the multiplier only from 2
        // upwards, since a factor of 1 changes nothing. The empty text in the other branch clears
        // what the last drift left behind.
        if (d->currentDriftPoints > 0) SetText(driftUI.currentDriftPoints, {"+ ", engine::FormatN0(d->currentDriftPoints), " Pts"});
        else SetText(driftUI.currentDriftPoints, "");
        if (d->driftMultiplier >= 2) SetText(driftUI.driftMultiplier, {"x ", Digits(d->driftMultiplier)});
        else SetText(driftUI.driftMultiplier, "");
    }
}

// Gives the same line that PrevLapLine writes, but as a new string; a change of wording has to be
// made in both.
std::string RaceUI::GetPrevLapTime() const {
    if (player && !player->prevLapTime.empty()) return "Last " + player->prevLapTime;
    return "Last --:--:--";
}

// Passes the two pieces on separately, so that no joined string has to be built each frame.
void RaceUI::PrevLapLine() {
    if (player && !player->prevLapTime.empty()) SetText(racingUI.previousLapTime, {"Last ", player->prevLapTime});
    else SetText(racingUI.previousLapTime, "Last --:--:--");
}

// Called every frame by the line writers, so the finished line is kept in members and the store is
// read again only when needed. The reference stays valid, but its text may change at the next
// call.
const std::string& RaceUI::GetBestLapTime() const {
    // The stored best covers every race ever run on this track, not only this one.
    const std::string scene = engine::Scenes::Active().name;
    // The kept line holds as long as the store's write count and the scene name are both
    // unchanged. Any move of the count leads to a fresh read, whichever key was written.
    if (bestLapWrites_ == engine::Store::writes() && bestLapScene_ == scene) return bestLapLine_;
    bestLapWrites_ = engine::Store::writes();
    bestLapScene_ = scene;
    const std::string key = "BestTime" + scene;
    // A stored best of zero or below is no best time (an older build stored time left on
    // a count-down clock there).
    const bool spoilt = engine::Store::Has("BestTimeFloat" + scene) && Statistics::StoredBestTime(scene) <= 0;
    // The text is used only if its key exists and the number beside it is not spoilt. If there is
    // no number at all, spoilt is false and the text still counts.
    bestLapLine_ = engine::Store::Has(key) && !spoilt ? "Best " + engine::Store::GetString(key) : "Best --:--:--";
    return bestLapLine_;
}

void RaceUI::VehicleGUI() {
    // No test for the player here: OnFrame has already returned if there is none.
    engine::SceneObject& vehicle = player->sceneObject();
    const VehicleController* c = VehicleController::Of(vehicle);
    const float speed = c ? c->currentSpeed : 0.f;
    if (c) {
        // Shortest returns a temporary string, and the list holds just a view of it. That works
        // because the temporary lives to the end of the statement; a list kept in a variable first
        // would point at freed text.
        SetText(vehicleUI.currentSpeed, {Shortest(c->currentSpeed), engine::EnumName(c->_speedUnit)});
        SetText(vehicleUI.currentGear, Digits(c->currentGear));
        if (vehicleUI.nitroBar) vehicleUI.nitroBar->fill = c->nitroCapacity;
    }

    if (vehicleUI.needle) {
        ScaleTheDial(c);
        // With a smallest angle of -120, a largest of 120 and a multiplier of 1, a speed of 60
        // gives 0.5, which puts the needle at 0, halfway. A largest angle of zero would divide by
        // zero, so the share is then 0, as it is without a vehicle.
        const float a = c && vehicleUI.maxNeedleAngle != 0.f ? speed / vehicleUI.maxNeedleAngle : 0.f;
        vehicleUI.needleRotation =
            engine::Lerp(vehicleUI.minNeedleAngle, vehicleUI.maxNeedleAngle, a * vehicleUI.rotationMultiplier);
        engine::Vector3 e = vehicleUI.needle->worldEulerDegrees();
        // Only the turn about z is replaced. The minus sign is matched by the ones on the dial's
        // start and end angles in ScaleTheDial, so they must change together.
        vehicleUI.needle->SetWorldEulerDegrees({e.x, e.y, -vehicleUI.needleRotation});
    }

    // 3D texts placed in the scene are picked up when they appear (looked for once a
    // second: a search of the whole scene every frame costs a field of 100 racers dearly).
    const bool lookForTexts = engine::Clock::frame() % 60 == 1;
    // The search falls on frames 1, 61, 121 and so on, and each text drops out of it once it has
    // been found.
    if (lookForTexts && !vehicleUI.speedText3D)
        if (engine::SceneObject* g = engine::Scene::FindByName("3DSpeedText"))
            vehicleUI.speedText3D = g->Get<engine::WorldText>();
    if (lookForTexts && !vehicleUI.gearText3D)
        if (engine::SceneObject* g = engine::Scene::FindByName("3DGearText"))
            vehicleUI.gearText3D = g->Get<engine::WorldText>();
    if (c) {
        // SetText takes interface labels only, so the scene's 3D texts go to Assign directly and
        // still get its check for unchanged text.
        if (vehicleUI.speedText3D) Assign(vehicleUI.speedText3D->text, {Shortest(c->currentSpeed), engine::EnumName(c->_speedUnit)});
        if (vehicleUI.gearText3D) Assign(vehicleUI.gearText3D->text, {Digits(c->currentGear)});
    }
}

// Needs a needle, which VehicleGUI has tested. The dial is looked up once and kept; while the
// needle has no parent with a dial, the look-up is repeated on the next frame.
void RaceUI::ScaleTheDial(const VehicleController* c) {
    // The dial under the needle (its parent) takes its scale from the needle's own mapping,
    // so that the numbers lie where the needle points, in the vehicle's unit.
    if (!dial_) {
        engine::Transform* parent = vehicleUI.needle->parent();
        engine::Dial* d = parent ? parent->sceneObject().Get<engine::Dial>() : nullptr;
        if (!d) return;
        dial_ = d;
    }
    engine::Dial& d = *dial_;
    d.needle = vehicleUI.needle;
    d.startAngle = -vehicleUI.minNeedleAngle;
    d.endAngle = -vehicleUI.maxNeedleAngle;
    // The speed at which the needle reaches its largest angle, found by solving the mapping in
    // VehicleGUI for a full share of 1. A largest angle of 120 with a multiplier of 2 gives 60.
    // Without a positive multiplier there is no such speed and the dial gets 0.
    d.maxValue = vehicleUI.rotationMultiplier > 0.f ? vehicleUI.maxNeedleAngle / vehicleUI.rotationMultiplier : 0.f;
    // The unit's name is written only when the unit changes; without a vehicle the dial keeps the
    // last one.
    if (c && static_cast<int>(c->_speedUnit) != dialUnit_) {
        dialUnit_ = static_cast<int>(c->_speedUnit);
        d.unit = engine::EnumName(c->_speedUnit);
    }
}

// ---- racer lists -------------------------------------------------------------------------

void RaceUI::ShowStartingGrid() {
    RankManager* ranks = RankManager::instance;
    if (!ranks || startingGrid.empty()) return;
    const auto& table = ranks->racerRanks;
    // The rows follow the table from the top, without the player's group of RowEntry, so a player
    // further down than the grid has rows is not listed.
    for (size_t i = 0; i < table.size() && i < startingGrid.size() && static_cast<int>(i) < ranks->totalRacers; ++i) {
        Statistics* s = table[i].racer ? table[i].racer->template Get<Statistics>() : nullptr;
        // The first entry without a racer or its Statistics ends the list, and the rows from there
        // on keep what they held.
        if (!s) break;
        const auto& row = startingGrid[i];
        const engine::Color& c = s == player.get() ? racingUI.playerColor : racingUI.normalColor;
        SetText(row.position, Digits(s->rank));
        SetColor(row.position, c);
        SetColor(row.name, c);
        SetColor(row.vehicleName, c);
        SetText(row.name, s->racerDetails.racerName);
        SetText(row.vehicleName, s->racerDetails.vehicleName);
    }
}

void RaceUI::ShowInRaceStandings() {
    RankManager* ranks = RankManager::instance;
    auto& rows = racingUI.inRaceStandings;
    if (!ranks || rows.empty() || ranks->totalRacers < 2) return;
    const bool speedTrap = RaceRules::Of(*RaceManager::instance).RanksBySpeedRecord();
    const auto& table = ranks->racerRanks;
    // RowEntry returns an index below this number, so bounding it by the table's size is what
    // keeps table[i] in range below.
    const int racers = std::min(static_cast<int>(table.size()), ranks->totalRacers);
    const int shown = std::min(racers, static_cast<int>(rows.size()));
    const int you = PlayerEntry();
    for (int r = 0; r < shown; ++r) {
        // With 20 racers, 6 rows and the player in 12th place, the rows show places 1, 2, 3, 11,
        // 12 and 13.
        const int i = RowEntry(r, shown, racers, you);
        Statistics* s = table[i].racer ? table[i].racer->template Get<Statistics>() : nullptr;
        if (!s) break;
        const auto& row = rows[r];
        const engine::Color& c = s == player.get() ? racingUI.playerColor : racingUI.normalColor;
        // The place, which is the row number until the player's rows leave a gap above.
        SetText(row.position, Digits(i + 1));
        if (speedTrap) SetText(row.name, {s->racerDetails.racerName, " [", Shortest(table[i].speedRecord), " kph]"});
        else SetText(row.name, s->racerDetails.racerName);
        SetColor(row.position, c);
        SetColor(row.name, c);
    }
}

// Chooses its rows as the in-race standings do, so the player is on the list even in a long field.
// It is run again each frame while the race is complete, which turns "Running..." into a time once
// a racer finishes.
void RaceUI::ShowRaceResults() {
    RankManager* ranks = RankManager::instance;
    if (!ranks || raceResults.empty()) return;
    const bool speedTrap = RaceRules::Of(*RaceManager::instance).RanksBySpeedRecord();
    const auto& table = ranks->racerRanks;
    const int racers = std::min(static_cast<int>(table.size()), ranks->totalRacers);
    const int shown = std::min(racers, static_cast<int>(raceResults.size()));
    const int you = PlayerEntry();
    for (int r = 0; r < shown; ++r) {
        const int i = RowEntry(r, shown, racers, you);
        Statistics* s = table[i].racer ? table[i].racer->template Get<Statistics>() : nullptr;
        if (!s) break;
        const auto& row = raceResults[r];
        SetText(row.position, Digits(s->rank));
        if (speedTrap) SetText(row.name, {s->racerDetails.racerName, " [", Shortest(table[i].speedRecord), " mph]"});
        else SetText(row.name, s->racerDetails.racerName);

        engine::Color c = racingUI.normalColor;
        // The player's row takes the red colour after a failed race, and the whole row shares it,
        // the times included.
        if (s == player.get()) c = RaceManager::isPlayerFail ? racingUI.playerColorRed : racingUI.playerColor;
        SetColor(row.position, c);
        SetColor(row.name, c);
        SetColor(row.totalTime, c);
        SetColor(row.bestLapTime, c);
        SetColor(row.vehicleName, c);

        // Being knocked out is tested first, so a racer with both flags set reads "Knocked Out"
        // and not a time.
        if (s->knockedOut) SetText(row.totalTime, "Knocked Out");
        else if (s->finishedRace) SetText(row.totalTime, s->totalRaceTime());
        else SetText(row.totalTime, "Running...");
        SetText(row.bestLapTime, s->bestLapTime.empty() ? "--:--:--" : s->bestLapTime);
        SetText(row.vehicleName, s->racerDetails.vehicleName);
    }
}

void RaceUI::ShowDriftResults() {
    DriftPointController* d = driftpointcontroller;
    if (!d) return;
    SetText(driftResults.totalPoints, "Total Points : " + engine::FormatN0(d->totalDriftPoints));
    Statistics* s = d->template Get<Statistics>();
    if (s) SetText(driftResults.driftRaceTime, "Time : " + s->totalRaceTime());
    SetText(driftResults.bestDrift, "Best Drift : " + engine::FormatN0(d->bestDrift) + " pts");
    SetText(driftResults.longestDrift, "Longest Drift : " + engine::FormatFixed(d->longestDrift, 2) + " s");
    // Without Statistics the rank is 0, which matches no medal, so all three are switched off.
    const int rank = s ? s->rank : 0;
    if (driftResults.gold) driftResults.gold->sceneObject().SetActiveFlag(rank == 1);
    if (driftResults.silver) driftResults.silver->sceneObject().SetActiveFlag(rank == 2);
    // Below the bronze target there is no medal, and the screen says no reward: none is shown.
    if (driftResults.bronze) driftResults.bronze->sceneObject().SetActiveFlag(rank == 3);
}

void RaceUI::ShowReplayUI() {
    if (progressBar && ReplayManager::instance) progressBar->fill = ReplayManager::instance->ReplayPercent;
}

void RaceUI::WrongwayUI() {
    // Both the text and the image are set in either case, so the warning goes away in the first
    // frame the player drives the right way again.
    const bool wrong = player->goingWrongway;
    SetText(racingUI.wrongwayText, wrong ? "Wrong Way!" : "");
    if (racingUI.wrongwayImage) racingUI.wrongwayImage->SetEnabled(wrong);
}

// ---- texts pushed by race control -------------------------------------------------------

void RaceUI::SetCountDownText(const std::string& value) { WriteLabel(racingUI.countdown, value, Shown::Countdown); }

void RaceUI::SetFailRace(const std::string& title, const std::string& reason) {
    WriteLabel(failTitle, title, Shown::FailTitle);
    WriteLabel(failReason, reason, Shown::FailReason);
}

void RaceUI::SetFinishedText(const std::string& word) { WriteLabel(racingUI.finishedText, word, Shown::Finished); }

void RaceUI::DisableRacePanelChildren() {
    // Without the finished text there is nothing to keep, and the panel is left as it is.
    if (!racingUI.finishedText || !racePanel) return;
    // Gather first: hiding an element changes what reads as active below it.
    std::vector<engine::Transform*> below;
    // This reaches every level below the panel, and only the finished text's own object is spared.
    // An element between it and the panel would be hidden like the rest and take the text with it,
    // so the text belongs directly under the panel.
    racePanel->transform().GetDescendants(below);
    engine::SceneObject* keep = &racingUI.finishedText->sceneObject();
    std::vector<engine::SceneObject*> hide;
    for (engine::Transform* t : below)
        if (t->sceneObject().activeWithParents() && &t->sceneObject() != keep) hide.push_back(&t->sceneObject());
    for (engine::SceneObject* g : hide) g->SetActiveFlag(false);
}

void RaceUI::SetRewardText(const std::string& currency, const std::string& /*vehicleUnlock*/,
                           const std::string& /*trackUnlock*/) {
    // Unlocks are announced elsewhere; only the currency line is shown here.
    if (!currency.empty()) WriteLabel(rewardTexts.rewardCurrency, "You won   $ " + currency, Shown::Reward);
}

void RaceUI::ShowRaceInfo(const std::string& info, float time, engine::Color c) {
    StartRoutine(RaceInfo(info, time, c));
}

// The text and colour are taken by value because the routine outlives the call that started it;
// references would be stale after the first wait.
engine::Routine RaceUI::RaceInfo(std::string info, float time, engine::Color c) {
    // The display may be destroyed while the routine waits. After each wait self is tested before
    // any member is touched.
    engine::Ref<RaceUI> self(this);
    if (!racingUI.raceInfo) co_return;
    // One message at a time: later ones wait in the queue.
    if (!racingUI.raceInfo->text.empty()) {
        // A label with text in it is the sign that a message is showing. Only the words are
        // queued; the time and colour of this call are dropped.
        raceInfos.push_back(info);
        co_return;
    }
    // The last message faded the label to nothing, and the caller's colour may be partly clear;
    // full opacity gives the fade below its starting point.
    c.a = 1.f;
    racingUI.raceInfo->color = c;
    WriteLabel(racingUI.raceInfo, info, Shown::RaceInfo);

    co_await engine::WaitSeconds{time};
    // Half a second of fade.
    while (self && racingUI.raceInfo && racingUI.raceInfo->color.a > 0.f) {
        engine::Color faded = racingUI.raceInfo->color;
        // Two units of opacity per second take 1 down to 0 in 0.5 s; at 50 frames a second that is
        // 0.04 a frame over 25 frames.
        faded.a -= 2.f * engine::Clock::frameDelta();
        racingUI.raceInfo->color = faded;
        co_await engine::NextFrame{};
    }
    if (!self || !racingUI.raceInfo) co_return;
    // The label has to be empty before the queue is looked at. Otherwise the next RaceInfo would
    // take the old text for a message still showing and put itself back into the queue.
    racingUI.raceInfo->text = "";
    CheckRaceInfoList();
}

void RaceUI::CheckRaceInfoList() {
    if (raceInfos.empty()) return;
    // Newest first, always white, two seconds each.
    std::string next = raceInfos.back();
    // The text was copied out first, since removing the entry destroys it.
    raceInfos.pop_back();
    StartRoutine(RaceInfo(next, 2.f, engine::Color::white));
}

engine::Routine RaceUI::ShowDriftRaceInfo(std::string info, engine::Color c) {
    engine::Ref<RaceUI> self(this);
    if (!driftUI.driftStatus) co_return;
    // There is no queue here as there is in RaceInfo: a new status replaces the old one at once.
    driftUI.driftStatus->color = c;
    WriteLabel(driftUI.driftStatus, info, Shown::DriftStatus);
    co_await engine::WaitSeconds{2.f};
    if (!self || !driftUI.driftStatus) co_return;
    driftUI.driftStatus->text = "";
}

// ---- fades ---------------------------------------------------------------------------------

engine::Routine RaceUI::ScreenFadeOut(float speed) {
    engine::Ref<RaceUI> self(this);
    if (!screenFade) co_return;
    engine::Color col = screenFade->color;
    if (col.a > 0.f) co_return;  // a fade already under way is left to finish
    col.a = 1.f;
    screenFade->color = col;
    while (col.a > 0.f) {
        co_await engine::NextFrame{};
        if (!self || !screenFade) co_return;
        // The colour is read back from the image each frame, so a tint changed by other code in
        // the meantime is kept and only the opacity moves. A speed of 0.5 clears the screen in 2
        // seconds.
        col = screenFade->color;
        col.a -= engine::Clock::frameDelta() * speed;
        screenFade->color = col;
    }
}

// Darkens the screen from clear to opaque and then loads the next scene itself. Without a fade
// image it goes straight to the load.
engine::Routine RaceUI::ScreenFadeIn(float speed) {
    engine::Ref<RaceUI> self(this);
    if (screenFade) {
        engine::Color col = screenFade->color;
        col.a = 0.f;
        screenFade->color = col;
        while (col.a < 1.f) {
            co_await engine::NextFrame{};
            if (!self) co_return;
            // Losing the image ends only the fade, not the exit: the break still leads to the
            // load, where a return would leave the player in the race.
            if (!screenFade) break;
            col = screenFade->color;
            col.a += engine::Clock::frameDelta() * speed;
            screenFade->color = col;
        }
        // One more frame lets the fully opaque image be drawn before the load begins.
        co_await engine::NextFrame{};
        if (!self) co_return;
    }
    engine::Scenes::Load(1);
}

// ---- buttons ----------------------------------------------------------------------------------

void RaceUI::StartCountDown(float time) {
    // The countdown belongs to the race manager but runs here, so the grid screen's button
    // can start it.
    if (RaceManager* rm = RaceManager::instance) StartRoutine(rm->Countdown(time));
}

// Only passes the request to the race manager. The panel, the state and the clock are changed in
// OnPause and OnResume.
void RaceUI::PauseResume() {
    if (RaceManager* rm = RaceManager::instance) rm->PauseRace();
}

// Panel, state and clock scale change together here and are put back together in OnResume; a
// change to one of the two methods needs its counterpart in the other.
void RaceUI::OnPause() {
    Show(pausePanelOther, true);
    if (RaceManager* rm = RaceManager::instance) rm->_raceState = RaceState::Paused;
    engine::Clock::SetScale(0.f);
}

void RaceUI::OnResume() {
    Show(pausePanelOther, false);
    // The state is set to Racing outright; the state before the pause is not remembered.
    if (RaceManager* rm = RaceManager::instance) rm->_raceState = RaceState::Racing;
    engine::Clock::SetScale(1.f);
}

void RaceUI::Restart() {
    engine::Scenes::Load(engine::Scenes::Active().name);
    if (RaceManager* rm = RaceManager::instance) rm->_raceState = RaceState::StartingGrid;
    // Restart can be pressed while paused, when OnPause has left the clock scale at 0. Without
    // this line the reloaded track would begin with the clock stopped.
    engine::Clock::SetScale(1.f);
}

void RaceUI::Exit() {
    if (RaceManager* rm = RaceManager::instance; rm && rm->_raceState == RaceState::Paused) PauseResume();
    // ScreenFadeIn does its own load when it is done, so the direct load is the other branch and
    // not a step after it. With a fadeSpeed of 1 the doubled speed takes half a second.
    if (fadeOnExit && screenFade) StartRoutine(ScreenFadeIn(2.f * fadeSpeed));
    else engine::Scenes::Load(menuScene);
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::RaceUI)

namespace {
using Vanta::RaceUI;
// A button of the display clicks as the menus' buttons do.
void Click() {
    if (auto* sound = Vanta::SoundManager::instance.get()) sound->PlaySound("Button", true);
}
// Clicks and then casts without a check. The cast holds because these actions are registered under
// "RaceUI" and so expect a component of that type.
RaceUI& AsUI(engine::Component& c) {
    Click();
    return static_cast<RaceUI&>(c);
}

// Buttons of a layout reach the display by name. The replay panel's controls live in the
// display's layout but act on the scene's replay manager and camera manager, so the layout
// can be placed in any track scene without knowing where those sit.
[[maybe_unused]] const bool kRaceUIActions =
    engine::UiActions::Register("RaceUI", "PauseResume",
                                [](engine::Component& c, const std::string&) { AsUI(c).PauseResume(); }) &&
    engine::UiActions::Register("RaceUI", "OnPause", [](engine::Component& c, const std::string&) { AsUI(c).OnPause(); }) &&
    engine::UiActions::Register("RaceUI", "OnResume",
                                [](engine::Component& c, const std::string&) { AsUI(c).OnResume(); }) &&
    engine::UiActions::Register("RaceUI", "Restart", [](engine::Component& c, const std::string&) { AsUI(c).Restart(); }) &&
    engine::UiActions::Register("RaceUI", "Exit", [](engine::Component& c, const std::string&) { AsUI(c).Exit(); }) &&
    engine::UiActions::Register("RaceUI", "StartCountDown",
                                [](engine::Component& c, const std::string& arg) {
                                    // A button without an argument starts the countdown with 0,
                                    // and so does one whose argument is not a number, as strtof
                                    // then returns 0.
                                    AsUI(c).StartCountDown(arg.empty() ? 0.f : std::strtof(arg.c_str(), nullptr));
                                }) &&
    engine::UiActions::Register("RaceUI", "ViewReplay",
                                [](engine::Component&, const std::string&) {
                                    // The replay actions leave the component unused, so they click
                                    // for themselves instead of going through AsUI. The click
                                    // sounds even if there is no replay manager to act on.
                                    Click();
                                    if (auto* r = Vanta::ReplayManager::instance.get()) r->ViewReplay();
                                }) &&
    engine::UiActions::Register("RaceUI", "AdjustPlaybackSpeed",
                                [](engine::Component&, const std::string& arg) {
                                    Click();
                                    // A missing argument stands for 1 here and for 2 in SlowMotion
                                    // below, while text that is not a number becomes 0 through
                                    // atoi.
                                    if (auto* r = Vanta::ReplayManager::instance.get())
                                        r->AdjustPlaybackSpeed(arg.empty() ? 1 : std::atoi(arg.c_str()));
                                }) &&
    engine::UiActions::Register("RaceUI", "SlowMotion",
                                [](engine::Component&, const std::string& arg) {
                                    Click();
                                    if (auto* r = Vanta::ReplayManager::instance.get())
                                        r->SlowMotion(arg.empty() ? 2 : std::atoi(arg.c_str()));
                                }) &&
    engine::UiActions::Register("RaceUI", "PauseReplay",
                                [](engine::Component&, const std::string&) {
                                    Click();
                                    if (auto* r = Vanta::ReplayManager::instance.get()) r->PauseReplay();
                                }) &&
    engine::UiActions::Register("RaceUI", "RestartReplay",
                                [](engine::Component&, const std::string&) {
                                    Click();
                                    if (auto* r = Vanta::ReplayManager::instance.get()) r->RestartReplay();
                                }) &&
    engine::UiActions::Register("RaceUI", "ExitReplay",
                                [](engine::Component&, const std::string&) {
                                    Click();
                                    if (auto* r = Vanta::ReplayManager::instance.get()) r->ExitReplay();
                                }) &&
    engine::UiActions::Register("RaceUI", "SaveReplay",
                                [](engine::Component&, const std::string&) {
                                    Click();
                                    auto* r = Vanta::ReplayManager::instance.get();
                                    if (!r) return;
                                    // A path left in savedReplayPath is taken as the sign of
                                    // success. If it is empty the button stays as it was and can
                                    // be pressed again.
                                    r->SaveReplay();
                                    // The button says it worked, and takes no second press.
                                    if (r->savedReplayPath.empty()) return;
                                    // The button and its label are found by their full path in the
                                    // layout. If either is renamed or moved there, the replay is
                                    // still saved but the button no longer shows it.
                                    if (auto* b = engine::Scene::FindByName("RaceUI/RaceCompletePanel/SaveReplayButton")) {
                                        if (auto* button = b->Get<engine::Button>()) button->interactable = false;
                                        if (auto* label = engine::Scene::FindByName("RaceUI/RaceCompletePanel/SaveReplayButton/Label"))
                                            if (auto* t = label->Get<engine::Text>()) t->text = "Replay saved";
                                    }
                                }) &&
    engine::UiActions::Register("RaceUI", "SwicthBetweenReplayCameras", [](engine::Component&, const std::string&) {
        Click();
                                    Click();
        if (auto* cm = Vanta::CameraManager::instance.get()) cm->SwicthBetweenReplayCameras();
    });
}  // namespace
