#pragma once
// The share button: takes a screenshot of the game and hands it to the system's share sheet
// with the game's store link (the "gameStoreLink" build setting) as the text.
#include <string>

#include "platform/core/Core.h"

class Test : public engine::Component {
public:
    std::string ScreenshotName = "screenshot.png";

    // `text` is not used: the share always carries the game's own store link.
    void ShareScreenshotWithText(const std::string& text);

    BOOST_DESCRIBE_CLASS(Test, (engine::Component), (ScreenshotName), (), ())

private:
    engine::Routine ShareWhenWritten(std::string path, std::string link);
};
