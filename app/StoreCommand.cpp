/*
 * Reads or edits one key-value store file from the shell. RunStoreCommand goes through its words
 * in order, options first, then the command and its argument count, and opens the store only once
 * these hold. A change is saved at once, and the store is then asked again whether it is writable,
 * since that is how a failed write shows. Misuse returns 2 with the usage text; a store that
 * cannot be used and a missing key return 1. Answers go to stdout and complaints to stderr, so a
 * script can read the one without the other.
 */
#include "app/StoreCommand.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <limits>

#include <nlohmann/json.hpp>

#include "app/JsonText.h"
#include "app/Session.h"
#include "platform/store/SqliteStore.h"

namespace app {

namespace {

constexpr const char* kUsage =
    "usage: vanta store [--store PATH] COMMAND\n"
    "  dump                          print every key as JSON: {\"key\": {\"type\": ..., \"value\": ...}}\n"
    "  get KEY                       print the value of KEY (exit 1 when there is none)\n"
    "  set KEY int|float|string VALUE\n"
    "  delete KEY                    remove KEY\n"
    "  path                          print the store file in use\n";

int Usage(const std::string& problem) {
    std::cerr << "vanta store: " << problem << "\n" << kUsage;
    return 2;
}

int Failed(const std::string& problem) {
    std::cerr << "vanta store: " << problem << "\n";
    return 1;
}

// The shortest text that reads back as the same float ("0.1", not "0.100000001").
std::string FloatText(float value) {
    // The shortest form of a float fits easily (-1.1754944e-38 has 14 characters), so the error
    // code is not looked at. to_chars writes no terminator; result.ptr marks the end.
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string ValueText(const engine::StoreValue& value) {
    if (auto* i = std::get_if<int>(&value)) return std::to_string(*i);
    if (auto* f = std::get_if<float>(&value)) return FloatText(*f);
    return std::get<std::string>(value);
}

nlohmann::json ValueJson(const engine::StoreValue& value) {
    if (auto* i = std::get_if<int>(&value)) return *i;
    if (auto* f = std::get_if<float>(&value)) {
        // JSON has no infinity or nan, so such a float is dumped as null.
        if (!std::isfinite(*f)) return nullptr;
        // Widening 0.1f directly would print 0.10000000149011612; going through its shortest text
        // gives 0.1.
        return std::stod(FloatText(*f));
    }
    return std::get<std::string>(value);
}

// Also used for float, where from_chars takes "inf" and "nan" too, so Set tests for a finite value
// itself. Text left over ("12x") or a number out of range ("3000000000" for an int) makes this
// false.
template <typename T>
bool ParseWhole(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

int Dump(const engine::KeyValueStore& store) {
    // Starting from object() makes an empty store print {} instead of null.
    nlohmann::json dump = nlohmann::json::object();  // keeps keys sorted
    for (const auto& entry : store.Keys()) {
        dump[entry.key] = {{"type", engine::StoreTypeName(entry.type())}, {"value", ValueJson(entry.value)}};
    }
    std::cout << JsonText(dump, 2) << "\n";
    return 0;
}

// Type and value are judged before the first write, so a refused call returns 2 with the store's
// keys unchanged.
int Set(engine::KeyValueStore& store, const std::string& key, const std::string& type, const std::string& text) {
    auto kind = engine::StoreTypeFromName(type);
    if (!kind) return Usage("unknown type '" + type + "' (int, float or string)");
    switch (*kind) {
        case engine::StoreType::Int: {
            int value = 0;
            if (!ParseWhole(text, value)) return Usage("'" + text + "' is not a whole number that fits an int");
            store.SetInt(key, value);
            break;
        }
        case engine::StoreType::Float: {
            float value = 0.f;
            if (!ParseWhole(text, value) || !std::isfinite(value)) return Usage("'" + text + "' is not a finite number");
            store.SetFloat(key, value);
            break;
        }
        case engine::StoreType::String: store.SetString(key, text); break;
    }
    store.Save();
    return 0;
}

}  // namespace

int RunStoreCommand(const std::vector<std::string>& args) {
    std::string path;
    size_t i = 0;
    while (i < args.size() && args[i].rfind("--", 0) == 0) {
        if (args[i] == "--store" && i + 1 < args.size()) {
            // An empty path stands for "not given yet". That works because CheckStorePath refuses
            // an empty name.
            if (!path.empty()) return Usage("--store is given twice");
            path = args[i + 1];
            if (std::string problem = CheckStorePath(path); !problem.empty()) return Usage(problem);
            i += 2;
        } else if (args[i] == "--help") {
            std::cout << kUsage;
            return 0;
        } else {
            return Usage("unknown option '" + args[i] + "'");
        }
    }
    if (i >= args.size()) return Usage("missing command");
    const std::string& command = args[i];
    std::vector<std::string> rest(args.begin() + static_cast<long>(i) + 1, args.end());
    // Comes before the argument count, so that "dump --store x" gets this hint and not a complaint
    // about two arguments.
    for (const std::string& a : rest)
        if (a == "--store" || a.rfind("--store=", 0) == 0)
            return Usage("--store goes before the command: vanta store --store PATH " + command + " ...");
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return 0;
    }

    auto expect = [&](size_t count) { return rest.size() == count; };
    // Answers without opening the store, so the file need not exist.
    if (command == "path") {
        if (!expect(0)) return Usage("path takes no arguments");
        std::cout << (path.empty() ? engine::DefaultStorePath() : path) << "\n";
        return 0;
    }
    bool known = (command == "dump" && expect(0)) || (command == "get" && expect(1)) ||
                 (command == "delete" && expect(1)) || (command == "set" && expect(3));
    if (!known) {
        const bool command_known = command == "dump" || command == "get" || command == "delete" || command == "set";
        if (!command_known) return Usage("unknown command '" + command + "'");
        return Usage(command + " takes " +
                     (command == "dump" ? std::string("no arguments") : command == "set" ? "KEY TYPE VALUE" : "KEY") +
                     ", got " + std::to_string(rest.size()) + " argument" + (rest.size() == 1 ? "" : "s"));
    }
    // rest[0] is there: after the count test above, only dump comes without arguments.
    if (command != "dump" && rest[0].empty()) return Usage("a key is a name of at least one character, not ''");

    if (path.empty()) path = engine::DefaultStorePath();
    engine::SqliteStore store(path);
    // A store that could not be opened would read as empty and take writes into memory
    // only: say so and fail rather than report an answer about a file we never saw.
    if (!store.persistent()) return Failed("cannot open " + path);
    // dump and get go on with a store that cannot be written; only a change needs more.
    const bool writes = command == "set" || command == "delete";
    if (writes && !store.writable()) return Failed("cannot write " + path + ": " + store.problem());

    if (command == "dump") return Dump(store);
    if (command == "get") {
        auto value = store.Find(rest[0]);
        if (!value) {
            std::cerr << "vanta store: no key '" << rest[0] << "' in " << path << "\n";
            return 1;
        }
        std::cout << ValueText(*value) << "\n";
        return 0;
    }
    int status = 0;
    // The key is not looked up first, so deleting an absent one is not reported here as get would
    // report it.
    if (command == "delete") {
        store.Delete(rest[0]);
        store.Save();
    } else {
        status = Set(store, rest[0], rest[1], rest[2]);
    }
    // A status of 2 from Set means nothing was written, so its own message stands and there is no
    // write to check.
    if (status == 0 && !store.writable()) return Failed("the change did not reach " + path + ": " + store.problem());
    return status;
}

}  // namespace app
