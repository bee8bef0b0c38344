#pragma once
// The name bubble in a small layered window of its own above the visual window, moved with the
// frame on the screen (see bubble_window_rules.h for why).
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "bar/backdrop.h"
#include "bar/bubble_window_rules.h"

namespace vm {

inline constexpr wchar_t kBubbleWindowClass[] = L"VelmoranNameBubble";

// A label's premultiplied picture, row by row.
struct BubblePicture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> px;
};

class BubbleWindow {
public:
    BubbleWindow() = default;
    ~BubbleWindow();
    BubbleWindow(const BubbleWindow&) = delete;
    BubbleWindow& operator=(const BubbleWindow&) = delete;

    // The visual window moved, or was shown or hidden: the bubble follows at once.
    void window_changed(HWND visual, bool shown, const ScreenRect& rect);
    // A frame showing the bubble as in `frame` was built: the bubble moves once `presents` has
    // shown it (at once without one). `picture` draws a label not shown before; it is asked
    // here, outside any present.
    void frame_built(HWND visual, const BubbleFrame& frame, FramePresents* presents,
                     const std::function<std::optional<BubblePicture>(const void* label)>& picture);
    // A new scene: its labels are new ones, each drawn when first shown. What the window shows
    // stays until a frame of the new scene replaces it on the screen.
    void forget_pictures();

    HWND window() const { return window_; }
    bool shown() const { return shown_; }
    // Pictures handed to the window (UpdateLayeredWindow) so far.
    std::uint64_t pictures_given() const { return pictures_given_; }

private:
    bool create();
    void hide();
    void presented();
    void sync();
    bool draw(const BubblePicture& p);

    HWND window_ = nullptr;
    HDC dc_ = nullptr;
    HBITMAP dib_ = nullptr;
    HGDIOBJ old_bitmap_ = nullptr;
    std::uint32_t* bits_ = nullptr;
    int dib_width_ = 0, dib_height_ = 0;
    bool shown_ = false;
    HWND visual_ = nullptr;
    BubbleFollower follower_;
    std::uint64_t scene_ = 1;
    // A label of one scene.
    struct LabelKey {
        const void* label = nullptr;
        std::uint64_t scene = 0;
        bool operator==(const LabelKey&) const = default;
    };
    // The label whose picture the window's bitmap holds (and that picture), and the one drawn
    // for a frame built.
    LabelKey drawn_;
    BubblePicture drawn_picture_;
    LabelKey pending_label_;
    std::optional<BubblePicture> pending_;
    std::optional<BubblePlacement> placed_;
    // The visual window was put back above everything: the bubble goes above it again.
    bool restack_ = false;
    std::uint64_t pictures_given_ = 0;
    // What a present still to come calls back through: gone with this object.
    std::shared_ptr<BubbleWindow*> self_ = std::make_shared<BubbleWindow*>(this);
};

}  // namespace vm
