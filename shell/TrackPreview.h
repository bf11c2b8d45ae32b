#pragma once
// The track card's picture: the track seen from above, drawn from the layout file the track
// generator writes beside its meshes (the racing line's nodes, the first on the start
// line). It sits on the card's Image and draws the layout that the Image's sprite names
// ("Tracks/Track1Layout"), so the menu only has to set the sprite of the track it shows. The
// Image itself stays the ground under the road. A layout that is missing or unreadable
// leaves the plain ground and says so once in the log.
#include <map>
#include <string>
#include <vector>

#include "platform/core/Core.h"
#include "platform/ui/Widget.h"

class TrackPreview : public engine::Component {
public:
    engine::Color roadColor{0.3f, 0.3f, 0.32f, 1.f};  // the asphalt's colour
    engine::Color edgeColor{0.93f, 0.93f, 0.9f, 1.f};
    engine::Color startColor{0.9f, 0.15f, 0.12f, 1.f};
    float roadWidth = 0.012f;  // of the screen's height
    float margin = 0.1f;       // of the picture's smaller side, kept clear all round

    void OnFrame() override;

    // The layout's points (x and z in metres), or empty when the text holds fewer than three.
    static std::vector<engine::Vector2> ParseLayout(const std::string& text);
    // The layout now drawn ("" when none) and how many pieces draw it (tests).
    const std::string& shownLayout() const { return shown_; }
    int pieceCount() const;

    BOOST_DESCRIBE_CLASS(TrackPreview, (engine::Component), (roadColor, edgeColor, startColor, roadWidth, margin), (), ())

private:
    engine::SceneObject* Build(const std::string& layout);
    void Place(engine::SceneObject& group, const std::string& name, engine::Vector2 centre, engine::Vector2 sizePx, float turnDeg,
               const engine::Color& color, bool disc);

    std::string shown_;
    float aspect_ = 0.f;
    std::map<std::string, engine::Ref<engine::SceneObject>> built_;  // one group per layout, built once
};
