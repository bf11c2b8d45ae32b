#pragma once
// The screen widgets the HUD and the menus write to. Widgets are components on scene
// objects; a panel is a scene object whose children are widgets, shown and hidden with
// SetActiveFlag. Every widget places itself with a normalised screen rectangle (for the
// desktop drawing; headless runs never look at it):
//   anchor    point of the screen the widget hangs from, (0,0) bottom left .. (1,1) top right
//   position  offset of the widget's centre from the anchor, in screen fractions
//   size      width and height, in screen fractions
// A widget under a disabled FadeGroup (or with its component disabled, or on an
// inactive object) takes no clicks.
#include <string>

#include "platform/core/Core.h"
#include "platform/render/Material.h"  // Texture
#include "platform/render/WorldText.h"  // Anchor
#include "platform/ui/Event.h"
#include "platform/ui/Property.h"

namespace engine {

class Widget : public Component {
public:
    Vector2 anchor{0.5f, 0.5f};
    Vector2 position{0.f, 0.f};
    Vector2 size{0.2f, 0.08f};
    bool takesPointer = true;  // takes pointer events on the desktop

    // Screen rectangle in pixels (x, y of the lower left corner, width, height).
    Vector4 ScreenRect() const;
    // Active, enabled, and no FadeGroup above it switches interaction off.
    bool IsInteractableInHierarchy() const;
    // Product of the FadeGroup alphas above the widget (desktop drawing).
    float CombinedAlpha() const;

    BOOST_DESCRIBE_CLASS(Widget, (Component), (anchor, position, size, takesPointer), (), ())
};

// Root of a group of widgets drawn together; higher sortingOrder draws on top.
class UiLayer : public Component {
public:
    int sortingOrder = 0;
    BOOST_DESCRIBE_CLASS(UiLayer, (Component), (sortingOrder), (), ())
};

// Fades and locks a whole panel.
class FadeGroup : public Component {
public:
    float alpha = 1.f;
    bool interactable = true;
    bool blocksRaycasts = true;
    BOOST_DESCRIBE_CLASS(FadeGroup, (Component), (alpha, interactable, blocksRaycasts), (), ())
};

// A text label.
class Text : public Widget {
public:
    std::string text;
    Color color = Color::white;
    int fontSize = 14;
    Anchor alignment = Anchor::UpperLeft;
    std::string font;  // font resource name; empty: the default font
    BOOST_DESCRIBE_CLASS(Text, (Widget), (text, color, fontSize, alignment, font), (), ())
};

// A picture, or a bar that fills (nitro gauge, progress bars).
class Image : public Widget {
public:
    enum class Type { Simple, Filled };
    BOOST_DESCRIBE_NESTED_ENUM(Type, Simple, Filled)
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    BOOST_DESCRIBE_NESTED_ENUM(FillMethod, Horizontal, Vertical, Radial360)

    Color color = Color::white;
    // The picture by name; empty: a plain rectangle. The desktop draws two of its own,
    // scaled into the widget's square: "Disc" (a round patch of the colour) and "NoEntry"
    // (the round sign of a road not to be taken: a disc of the colour with a white bar).
    std::string sprite;
    // ("type" in a scene file names the component, hence imageType.)
    Type imageType = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    // Part of a Filled image shown, kept in 0..1 whatever is written (NaN reads as 0).
    Property<float> fill{this, &Image::ClampFill, 1.f};

    void OnCreate() override;

    BOOST_DESCRIBE_CLASS(Image, (Widget), (color, sprite, imageType, fillMethod, fill), (), ())

private:
    static void ClampFill(void* self, float v);
};

// A round gauge: a face, a scale from 0 to maxValue with a tick at every tickStep and a
// number at every numberStep, a unit under its hub, and a pointer showing the z rotation of
// `needle` (the object a display turns). A needle without rotation points along
// zeroDirection (degrees clockwise from straight up); startAngle and endAngle are the
// needle's z rotations at 0 and at maxValue, so the scale lies where the pointer goes.
class Dial : public Widget {
public:
    Color color{0.f, 0.f, 0.f, 0.55f};  // the face
    Color scaleColor = Color::white;
    Color needleColor{1.f, 0.35f, 0.1f, 1.f};
    float maxValue = 240.f;
    float startAngle = 20.f;
    float endAngle = -220.f;
    float zeroDirection = -100.f;
    float tickStep = 10.f;
    float numberStep = 40.f;
    std::string unit;
    Ref<Transform> needle;

    // Where the pointer stands for `value`, and where it stands now: degrees clockwise from up.
    float DirectionOf(float value) const {
        const float f = maxValue > 0.f ? value / maxValue : 0.f;
        return zeroDirection - (startAngle + (endAngle - startAngle) * f);
    }
    float NeedleDirection() const;

    BOOST_DESCRIBE_CLASS(Dial, (Widget),
                         (color, scaleColor, needleColor, maxValue, startAngle, endAngle, zeroDirection, tickStep,
                          numberStep, unit, needle),
                         (), ())
};

// A picture of a texture (a render texture such as the minimap camera's).
class RawImage : public Widget {
public:
    Color color = Color::white;
    std::shared_ptr<Texture> texture;  // by resource name; a render texture of that name if one exists
    BOOST_DESCRIBE_CLASS(RawImage, (Widget), (color, texture), (), ())
};

}  // namespace engine
