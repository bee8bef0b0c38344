#pragma once
// Back bars: plain layered windows filled with one colour behind parts of the dock (the
// reserved strip, the strip the hidden taskbar leaves). Repainted only when size or colour
// change; moving or showing again is a plain SetWindowPos.
#include <windows.h>

#include <cstdint>
#include <optional>

namespace vm {

inline constexpr wchar_t kBackBarClass[] = L"VelmoranBackBar";

struct BackBar {
    HWND window = nullptr;
    bool painted = false;
    std::int32_t width = 0, height = 0;
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
    bool visible = false;

    BackBar() = default;
    BackBar(BackBar&& o) noexcept;
    BackBar& operator=(BackBar&& o) noexcept;
    BackBar(const BackBar&) = delete;
    BackBar& operator=(const BackBar&) = delete;
    ~BackBar();
};

std::optional<BackBar> create_back_bar();

// colour: red in the lowest byte, then green, blue, alpha in the highest.
void paint_back_bar(BackBar& bar, const RECT& rect, std::uint32_t colour, bool wanted,
                    HWND insert_after);

}  // namespace vm
