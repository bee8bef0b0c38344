#pragma once
// The backdrop windows below the island: the system's blur or acrylic through the accent
// policy of SetWindowCompositionAttribute, resolved at run time.
#include <windows.h>

#include <vector>

#include "base/composition_accent.h"
#include "render/island_renderer.h"
#include "settings/island_settings.h"

bool HasCompositionBackdrop();

class IslandBackdrops {
public:
    explicit IslandBackdrops(vm::CompositionAccent& accent = vm::system_composition_accent()) : accent_(accent) {}
    IslandBackdrops(const IslandBackdrops&) = delete;
    IslandBackdrops& operator=(const IslandBackdrops&) = delete;
    // Hides them instead while a screen-snipping tool is in front.
    void Update(HWND island, POINT windowPos, const IslandSettings& settings, const std::vector<BackdropShape>& shapes);
    void Hide();
    void Destroy();
    bool AnyShown() const;
    // The system refused this material: the pill is then painted as without one.
    bool Refused(int material) const { return material != 0 && refusedMaterial_ == material; }
    HWND SlotWindow(int i) const { return slots_[i].window; }
    bool SlotShown(int i) const { return slots_[i].shown; }

private:
    struct Slot {
        HWND window = nullptr;
        RECT rect{};
        int radius = -1;
        bool shown = false;
        bool topmost = false;
        int accentState = -1;
        DWORD accentColour = 0;
    };
    bool ApplyAccent(Slot& slot, int state, DWORD colour);
    vm::CompositionAccent& accent_;
    Slot slots_[2];
    bool classRegistered_ = false;
    // The system refused the accent: no more tries until the material changes.
    int refusedMaterial_ = -1;
};
