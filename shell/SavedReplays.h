#pragma once
// The saved replays screen of the main menu: the replays kept from the results screen (the
// newest first, one line each with the track, the vehicle, the date and the time) and a WATCH
// button beside each. Watching asks the game's loop to play the file on its own track, as
// `vanta play --replay FILE` does; a file that cannot be read is left off the list with a
// warning in the log.
#include <string>
#include <vector>

#include "platform/core/Core.h"
#include "platform/ui/UI.h"

class SavedReplays : public engine::Component {
public:
    engine::Ref<engine::SceneObject> panel;
    std::vector<engine::Ref<engine::Text>> lines;              // one per row, top first
    std::vector<engine::Ref<engine::SceneObject>> watchButtons;  // beside each line
    engine::Ref<engine::Text> emptyNote;                       // shown when nothing is kept

    void Open();
    void Close();
    void Watch(int row);

    // The replay file a WATCH asked for, taken (and cleared) by the game's loop between frames.
    static std::string TakeRequest();
    static const std::string& request();

    // The lines the list shows for the files in `folder`, the newest first, with their paths.
    struct Entry {
        std::string path, line;
    };
    static std::vector<Entry> List(const std::string& folder, size_t most);

    BOOST_DESCRIBE_CLASS(SavedReplays, (engine::Component), (panel, lines, watchButtons, emptyNote), (), ())

private:
    std::vector<std::string> shown_;
};
