#pragma once
// Every JSON text the program writes goes through here: bytes that are not UTF-8 (a racer
// name from a hand-edited file, a broken scene echoed in an error) print as U+FFFD instead
// of aborting the output after the race has run.
#include <string>

#include <nlohmann/json.hpp>

namespace app {

inline std::string JsonText(const nlohmann::json& value, int indent = -1) {
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace app
