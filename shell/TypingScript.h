#pragma once
#include <string>

#include "platform/core/Core.h"

// Types the level's mission into the label on its object, one character every 0.1 seconds.
class TypingScript : public engine::Component {
public:
    std::string DialogText;

    void OnFirstFrame() override;
    // Characters typed so far.
    int typed() const { return WritertedCharacter; }

    BOOST_DESCRIBE_CLASS(TypingScript, (engine::Component), (DialogText), (), ())

private:
    void TypeNext();

    int TotalCharactersInDescription = 0;
    int WritertedCharacter = 0;
};
