// Feeds arbitrary bytes to the scene and template reader, both as a scene file and as a
// template file, against the shipped content (so placed templates and references resolve).
// Anything but a refusal with an error or a clean read is a fault: a crash, a sanitizer
// report, a hang or a leak. Built and run by `./vanta fuzz`.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/Core.h"
#include "platform/core/SceneLoader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetConsole(false);
    engine::EngineConfig config;
    config.headless = true;
    config.contentPath = VANTA_CONTENT_DIR;
    config.dataPath = VANTA_FUZZ_DATA_DIR;
    engine::Engine::Init(config);
    return 0;
}

// The templates and assets the inputs reached stay cached for the whole run, as they do in
// the game, and are still held when the process exits. libFuzzer checks every input for
// leaks while it runs; the sanitizer's own check at exit would only report those caches.
extern "C" const char* __lsan_default_options() { return "leak_check_at_exit=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (bool single : {false, true}) {
        auto result = engine::SceneLoader::Read(single ? "resources/Fuzz.json" : "scenes/Fuzz.json", text, single);
        if (!result.ok() && !result.roots.empty()) __builtin_trap();  // a refusal creates nothing
        engine::SceneLoader::Discard(result.roots);
    }
    return 0;
}
