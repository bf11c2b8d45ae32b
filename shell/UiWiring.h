#pragma once
// Registers a shell component's operations for the buttons of the scene files, one line per
// operation: the argument a scene gives as text becomes the operation's int, bool or string.
#include <cstdlib>
#include <string>

#include "platform/ui/Control.h"

namespace shell_wiring {

template <class T>
bool On(const char* component, const char* method, void (T::*fn)()) {
    return engine::UiActions::Register(
        component, method, [fn](engine::Component& c, const std::string&) { (static_cast<T&>(c).*fn)(); });
}

template <class T>
bool On(const char* component, const char* method, void (T::*fn)(int)) {
    return engine::UiActions::Register(component, method, [fn](engine::Component& c, const std::string& arg) {
        (static_cast<T&>(c).*fn)(std::atoi(arg.c_str()));
    });
}

template <class T>
bool On(const char* component, const char* method, void (T::*fn)(bool)) {
    return engine::UiActions::Register(component, method, [fn](engine::Component& c, const std::string& arg) {
        (static_cast<T&>(c).*fn)(arg == "true" || arg == "1");
    });
}

template <class T>
bool On(const char* component, const char* method, void (T::*fn)(const std::string&)) {
    return engine::UiActions::Register(
        component, method, [fn](engine::Component& c, const std::string& arg) { (static_cast<T&>(c).*fn)(arg); });
}

}  // namespace shell_wiring
