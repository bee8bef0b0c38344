#pragma once
// A scene file for tests of the real island: "record.field = value" lines set fields of the
// live state, the lookup input and the text-entry flag by name (pure; the file and the
// images are read by test_scene_win.cpp).
#include <functional>
#include <string>
#include <vector>

#include "state/live_state.h"
#include "state/lookup_input.h"

struct SceneContext {
    double now = 0;  // times in the file are seconds from now
    // Loads an image file named in the scene; null when it cannot be read.
    std::function<SharedPixels(const std::wstring& file)> loadImage;
};

// The system load values a scene can name, one bit each.
enum SceneLoad : unsigned {
    kSceneCpu = 1u << 0, kSceneMemoryLoad = 1u << 1, kSceneRamUsed = 1u << 2, kSceneRamTotal = 1u << 3,
    kSceneDiskFree = 1u << 4, kSceneGpu = 1u << 5, kSceneFrameRate = 1u << 6, kSceneNetworkSent = 1u << 7,
    kSceneNetworkReceived = 1u << 8,
};

// What a scene names of the polled records: their polls then leave those values to the scene.
// The battery and brightness go whole (their samples decide banners from all their fields).
struct SceneRecords {
    bool battery = false, brightness = false;
    unsigned load = 0;  // SceneLoad bits
};

// Puts the load values the scene names back into a fresh hardware sample.
void KeepSceneLoad(HardwareStats& sample, const HardwareStats& scene, unsigned load);

struct SceneResult {
    std::vector<std::wstring> unknown;  // lines whose name is not a field
    SceneRecords named;
    bool textEntrySet = false, textEntry = false;
    bool lookupInputSet = false;
    LookupInputRecord lookupInput;
};

// Applies `text` to `live`; the lookup input fields and the text-entry flag go to the result
// (they belong to the UI thread).
SceneResult ApplySceneText(const std::wstring& text, IslandLiveState& live, const SceneContext& context);

// VELMORAN_TEST_SCENE, read once: the scene file, empty when unset (nothing below does
// anything then).
const std::wstring& TestScenePath();
// Applies the scene file when it changed since the last look (UI thread).
void ApplyTestSceneIfChanged(double now);
// The records the scene file applied last names (none without a scene).
SceneRecords SceneOwnedRecords();
