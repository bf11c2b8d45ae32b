#pragma once
// Runs the game's own menu scenes headless and operates them as a player does: buttons are
// clicked through their click events, text is typed into fields, toggles are tapped.
#include <string>

#include "platform/ads/Ads.h"
#include "platform/ui/UI.h"
#include "race/PlayerData.h"
#include "race/RaceManager.h"
#include "shell/AdmobAdsCalling.h"
#include "shell/LevelController.h"
#include "tests/support/EngineFixture.h"

namespace vanta_test {

class ShellScene : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Vanta::RaceManager::OnNextClick = false;
        Vanta::PlayerData::currency = 0;
        AdmobAdsCalling::RewardedAdIndex = 0;
        LevelController::Reset();
    }

    // Loads a scene of the build and runs its first frame.
    void Open(const std::string& scene) {
        ASSERT_TRUE(engine::Scenes::LoadNow(scene)) << scene;
        Frames(1);
    }
    std::string Active() const { return engine::Scenes::Active().name; }

    engine::SceneObject* Find(const std::string& path) const { return engine::Scene::FindByName(path); }
    bool Shown(const std::string& path) const {
        engine::SceneObject* g = Find(path);
        return g && g->activeWithParents();
    }
    template <class T>
    T* Widget(const std::string& path) const {
        engine::SceneObject* g = Find(path);
        return g ? g->Get<T>() : nullptr;
    }
    std::string TextOf(const std::string& path) const {
        auto* t = Widget<engine::Text>(path);
        return t ? t->text : "<no label " + path + ">";
    }
    // A player's click: the button must be there, shown and clickable. Runs a frame after,
    // so that a scene the click loads is running (and past its first frame) when this returns.
    void Click(const std::string& path) {
        auto* b = Widget<engine::Button>(path);
        ASSERT_NE(b, nullptr) << "no button " << path;
        ASSERT_TRUE(b->Click()) << "button " << path << " does not take clicks";
        Frames(2);
    }
    void Type(const std::string& path, const std::string& text) {
        auto* f = Widget<engine::InputField>(path);
        ASSERT_NE(f, nullptr) << "no field " << path;
        f->SubmitText(text);
    }
};

}  // namespace vanta_test
