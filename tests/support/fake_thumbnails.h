#pragma once
// A thumbnail interface that records what the dock asks of the window manager; registration
// fails as under Wine unless told otherwise. Header only: tests that use it link dock_core.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "previews/thumbnails.h"

namespace vm::test {

class FakeThumbnails final : public vm::ThumbnailApi {
public:
    bool registration_works = false;
    struct Update {
        std::intptr_t id;
        RECT rect;
        std::uint8_t opacity;
        bool visible;
    };
    std::vector<std::pair<HWND, HWND>> registered;  // destination, source
    std::vector<std::intptr_t> unregistered;
    std::vector<Update> updates;

    vm::Result<std::intptr_t> register_thumbnail(HWND destination, HWND source) override {
        if (!registration_works) return vm::Err{"DwmRegisterThumbnail", "E_NOTIMPL", static_cast<long>(0x80004001)};
        registered.emplace_back(destination, source);
        return static_cast<std::intptr_t>(100 + registered.size());
    }
    void unregister_thumbnail(std::intptr_t id) override { unregistered.push_back(id); }
    std::optional<vm::ThumbnailSize> source_size(std::intptr_t) override { return std::nullopt; }
    vm::Status update(std::intptr_t id, const RECT& r, std::uint8_t opacity, bool visible) override {
        updates.push_back({id, r, opacity, visible});
        return vm::Ok{};
    }
};

}  // namespace vm::test
