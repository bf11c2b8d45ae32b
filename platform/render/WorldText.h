#pragma once
// 3D text in the scene (the names floating over racers), and the anchor enumeration that
// screen text uses as well.
#include <string>

#include "platform/core/Core.h"

namespace engine {

enum class Anchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
BOOST_DESCRIBE_ENUM(Anchor, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight)

enum class TextAlignment { Left, Center, Right };
BOOST_DESCRIBE_ENUM(TextAlignment, Left, Center, Right)

class WorldText : public Component {
public:
    std::string text;
    Color color = Color::white;
    float characterSize = 1.f;  // world size of one character at fontSize 0
    int fontSize = 0;           // 0: the font's own
    Anchor anchor = Anchor::UpperLeft;
    TextAlignment alignment = TextAlignment::Left;

    BOOST_DESCRIBE_CLASS(WorldText, (Component), (text, color, characterSize, fontSize, anchor, alignment), (), ())
};

}  // namespace engine
