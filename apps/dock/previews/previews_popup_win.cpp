// The window-previews popup: a layered, topmost, never-activated tool window drawn with
// Direct2D into a DIB and put on screen with UpdateLayeredWindow; the live thumbnails are
// composited over the cards by the desktop window manager. Without thumbnails (no composition,
// as under Wine, registration answers E_NOTIMPL) previews are off and the dock acts as if the
// setting were off; without blur behind the panel simply has none.
#include "previews/previews_popup.h"

#include <d2d1.h>
#include <dwmapi.h>
#include <dwrite.h>
#include <windowsx.h>
#include <wrl/client.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "bar/recompose.h"
#include "bar/scene.h"
#include "base/text.h"
#include "base/win.h"
#include "previews/preview_layout.h"
#include "runtime/dock_globals.h"
#include "runtime/dock_services.h"
#include "shell/system_flyouts.h"
#include "shell/window_tracker.h"
#include "shell/system_info.h"

namespace vm {

using Microsoft::WRL::ComPtr;

namespace {

constexpr wchar_t kPreviewsClass[] = L"VelmoranWindowPreviews";
constexpr wchar_t kPreviewsTitle[] = L"Velmoran";
// Setting a timer that already runs restarts it, so each new request waits the full delay again.
constexpr UINT_PTR kOpenTimer = 1;
// Runs from show to hide; it drives both fades and watches where the pointer is.
constexpr UINT_PTR kFrameTimer = 2;
// The popup's Direct2D target is a graphics device of its own (over 100 MB under Wine's software
// rendering): it goes when the popup has stayed hidden this long, and comes back when it shows.
constexpr UINT_PTR kReleaseTimer = 3;
constexpr UINT kReleaseAfterMs = 30000;
constexpr HRESULT kNotImplemented = static_cast<HRESULT>(0x80004001L);

using PopupClock = std::chrono::steady_clock;

float seconds_since(PopupClock::time_point t) {
    return std::chrono::duration<float>(PopupClock::now() - t).count();
}

// One card; `card` and `thumb` are in panel DIPs. `thumbnail` is a registration with no destructor
// behind it, so a list of items must go through drop_preview_items. `bitmap` belongs to the render
// target that made it and cannot outlive its use there.
struct PreviewItem {
    std::string title;
    std::vector<std::uint8_t> icon;  // premultiplied BGRA, top-down
    std::uint32_t icon_width = 0, icon_height = 0;
    HWND window = nullptr;
    ComPtr<ID2D1Bitmap> bitmap;
    // The title laid out for the width it was last drawn in: a frame of the fade or a hover
    // draws it again without laying it out again.
    ComPtr<IDWriteTextLayout> title_layout;
    float title_width = 0;
    RectF card, thumb;
    std::intptr_t thumbnail = 0;
};

// Everything that lasts from one show to the next hide. `panel` is in screen pixels, while
// `width`, `height` and the item boxes are in DIPs.
struct ShownPreviews {
    PreviewRequest request;
    std::vector<PreviewItem> items;
    PopupClock::time_point shown_at;
    // Set once when closing begins and not taken back: from then on clicks are ignored and
    // keep_previews_showing refuses.
    std::optional<PopupClock::time_point> fade_out_at;
    float fade_out_from = 1;
    // Start of the current unbroken stretch with the pointer away; empty while it is inside.
    std::optional<PopupClock::time_point> away_at;
    // Means something only while hover_part is not Nothing; leaving a card keeps the old index.
    std::size_t hover_index = 0;
    PreviewHoverPart hover_part = PreviewHoverPart::Nothing;
    ScreenRect panel;
    std::optional<RECT> last_blur;
    float width = 0, height = 0, scale = 1;
    // `pending_cancel` says that the dock no longer asks for these previews, so resting on the
    // dock stops keeping them open. `first_frame` is true once the window has been put on screen.
    bool tracking = false, pending_cancel = false, first_frame = false;
};

// Made together by create_resources, so a non-null holder has every member. The target is bound to
// a new bitmap for each frame.
struct PreviewsResources {
    ComPtr<ID2D1Factory> factory;
    ComPtr<IDWriteFactory> write;
    ComPtr<ID2D1DCRenderTarget> target;
    ComPtr<ID2D1SolidColorBrush> brush;
    ComPtr<IDWriteTextFormat> title;
    ComPtr<IDWriteInlineObject> ellipsis;
};

// `pending` waits for the open timer and `shown` is on screen; the two are independent, so a popup
// can show while the next request waits.
struct PreviewsState {
    HWND window = nullptr;
    std::unique_ptr<PreviewsResources> resources;
    std::optional<PreviewRequest> pending;
    std::optional<ShownPreviews> shown;
    ~PreviewsState();
};

// One per thread, since a window and its timers deliver to the thread that made them. The atomics
// below are shared by the process.
thread_local PreviewsState t_state;

// Changed with exchange, so that the owner hears of real changes only and not of repeated shows or
// hides.
std::atomic<bool> g_visible{false};
std::atomic<HWND> g_owner{nullptr};
std::atomic<UINT> g_reply{0};
std::atomic<ThumbnailApi*> g_api{nullptr};
std::atomic<int> g_available{-1};  // -1 not yet probed

ThumbnailApi& thumbnails() {
    ThumbnailApi* api = g_api.load();
    return api ? *api : dwm_thumbnails();
}

// Releases a list of cards: thumbnails unregistered (failures ignored), texts, pixels, bitmaps.
void drop_preview_items(std::vector<PreviewItem>& items) {
    for (auto& item : items)
        if (item.thumbnail) thumbnails().unregister_thumbnail(item.thumbnail);
    items.clear();
}

// Thumbnails still registered when the thread ends are given back here.
PreviewsState::~PreviewsState() {
    if (shown) drop_preview_items(shown->items);
}

LRESULT CALLBACK previews_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

// The window starts hidden and without size; the first frame of a show places it. The class is
// registered once per process and a failure there is final, while a failed window creation is
// tried again on the next call.
HWND previews_window() {
    PreviewsState& s = t_state;
    if (s.window) return s.window;
    static const ATOM atom = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = previews_wnd_proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kPreviewsClass;
        return RegisterClassExW(&wc);
    }();
    if (!atom) return nullptr;
    // The tool window style also keeps the popup off the taskbar and out of Alt+Tab.
    s.window = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kPreviewsClass,
                               kPreviewsTitle, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr),
                               nullptr);
    return s.window;
}

// Null as soon as one step fails, so show_window_previews can give up before it registers
// thumbnails.
std::unique_ptr<PreviewsResources> create_resources() {
    auto r = std::make_unique<PreviewsResources>();
    if (FAILED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, r->factory.GetAddressOf()))) return nullptr;
    if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                   reinterpret_cast<IUnknown**>(r->write.GetAddressOf()))))
        return nullptr;
    // Premultiplied BGRA is the form UpdateLayeredWindow expects with AC_SRC_ALPHA. At 96 DPI one
    // DIP is one pixel, which leaves all scaling to the transform set for each frame.
    const D2D1_RENDER_TARGET_PROPERTIES props = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
        96.0f, 96.0f);
    if (FAILED(r->factory->CreateDCRenderTarget(&props, r->target.GetAddressOf()))) return nullptr;
    // ClearType needs an opaque background; on this transparent target it would leave coloured
    // fringes.
    r->target->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
    if (FAILED(r->target->CreateSolidColorBrush(D2D1::ColorF(0, 0, 0, 1), r->brush.GetAddressOf()))) return nullptr;
    auto format = create_title_text_format(r->write.Get());
    if (!format) return nullptr;
    r->title = format.value();
    auto sign = create_ellipsis_sign(r->write.Get(), r->title.Get());
    if (!sign) return nullptr;
    r->ellipsis = sign.value();
    r->title->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
    r->title->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    r->title->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    // Long titles are cut after a character and end in the ellipsis sign; this depends on the text
    // not wrapping.
    const DWRITE_TRIMMING trimming{DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
    r->title->SetTrimming(&trimming, r->ellipsis.Get());
    return r;
}

// Posted, so the popup does not wait for the owner. The message carries no state: previews_visible
// tells which way it changed.
void post_reply() {
    HWND owner = g_owner.load();
    UINT reply = g_reply.load();
    if (owner && reply) PostMessageW(owner, reply, 0, 0);
}

void mark_previews_shown() {
    if (!g_visible.exchange(true)) post_reply();
}

// --- Items ---

HICON window_icon(HWND window) {
    // Asks the window for its small icon, then its big one, then falls back to the class. Each
    // question waits at most 80 ms and gives up at once on a hung window, so one window costs up
    // to 160 ms. The handle stays the window's and must not be destroyed.
    for (WPARAM kind : {WPARAM(ICON_SMALL2), WPARAM(ICON_BIG)}) {
        DWORD_PTR result = 0;
        if (SendMessageTimeoutW(window, WM_GETICON, kind, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, 80, &result) && result)
            return reinterpret_cast<HICON>(result);
    }
    if (auto small = GetClassLongPtrW(window, GCLP_HICONSM)) return reinterpret_cast<HICON>(small);
    return reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON));
}

// Leaves the item's icon empty on failure, and the card is then drawn with its title alone.
void read_icon(HICON icon, PreviewItem& item) {
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return;
    BITMAP bm{};
    // A monochrome icon has no colour bitmap and is skipped, as is one wider than 256 pixels.
    if (info.hbmColor && GetObjectW(info.hbmColor, sizeof bm, &bm) && bm.bmWidth >= 1 && bm.bmWidth <= 256 &&
        bm.bmHeight >= 1) {
        BITMAPINFO bi = vm::top_down_bgra_info(bm.bmWidth, bm.bmHeight);
        std::vector<std::uint8_t> pixels(std::size_t(bm.bmWidth) * bm.bmHeight * 4);
        HDC screen = GetDC(nullptr);
        const int rows = GetDIBits(screen, info.hbmColor, 0, bm.bmHeight, pixels.data(), &bi, DIB_RGB_COLORS);
        ReleaseDC(nullptr, screen);
        // A partial read is dropped rather than shown with blank rows.
        if (rows == bm.bmHeight) {
            premultiply_icon_pixels(pixels);
            item.icon = std::move(pixels);
            item.icon_width = bm.bmWidth;
            item.icon_height = bm.bmHeight;
        }
    }
    // GetIconInfo makes both bitmaps for the caller. They are deleted on every path past that
    // call, or each show would leak GDI objects.
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
}

ScreenRect work_area_of(ScreenPoint anchor) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    HMONITOR monitor = MonitorFromPoint(POINT{anchor.x, anchor.y}, MONITOR_DEFAULTTONEAREST);
    // Without monitor data a plain 1920x1080 area lets the layout go on.
    if (!monitor || !GetMonitorInfoW(monitor, &info)) return {0, 0, 1920, 1080};
    return {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
}

// --- Drawing ---

struct Rgba {
    float r, g, b, a;
};
// `card` also fills the plate behind each thumbnail and `card_hot` the close button at rest.
// `shadow` is the strength from which the shadow rings fade.
struct PreviewColours {
    Rgba panel, border, title, card, card_hot;
    float shadow;
};
constexpr PreviewColours kDark{{0.13f, 0.13f, 0.15f, 0.93f}, {1, 1, 1, 0.13f}, {1, 1, 1, 0.93f},
                               {1, 1, 1, 0.06f}, {1, 1, 1, 0.12f}, 0.09f};
constexpr PreviewColours kLight{{0.965f, 0.965f, 0.975f, 0.93f}, {1, 1, 1, 0.6f}, {0, 0, 0, 0.86f},
                                {0, 0, 0, 0.045f}, {0, 0, 0, 0.09f}, 0.05f};
constexpr Rgba kCloseHot{0.93f, 0.27f, 0.25f, 1};
constexpr Rgba kCrossHot{1, 1, 1, 1};

D2D1_ROUNDED_RECT rounded(float l, float t, float r, float b, float radius) {
    return D2D1::RoundedRect(D2D1::RectF(l, t, r, b), radius, radius);
}

// Paints in DIPs from the window's corner, so card coordinates, which start at the panel, get the
// margin added. Later shapes cover earlier ones: shadow, panel, then the cards with their
// contents.
void paint_window_previews(PreviewsResources& res, ShownPreviews& shown, bool light) {
    ID2D1RenderTarget* rt = res.target.Get();
    ID2D1SolidColorBrush* brush = res.brush.Get();
    const PreviewColours& c = light ? kLight : kDark;
    auto colour = [brush](const Rgba& k) { brush->SetColor(D2D1::ColorF(k.r, k.g, k.b, k.a)); };
    const float m = kPreviewShadowMargin, w = shown.width, h = shown.height;
    // Twelve rings, 1.6 DIPs apart and 1.7 thick so that they just overlap, fade with the square
    // of the distance and sit 3 lower than the panel. The last reaches 19.2 + 3 + 0.85 = 23.05
    // DIPs below it, within the margin of 24; wider rings would be cut off.
    for (int i = 1; i <= 12; ++i) {
        const float d = 1.6f * float(i), fall = 1 - float(i) / 13;
        colour({0, 0, 0, fall * fall * c.shadow});
        rt->DrawRoundedRectangle(rounded(m - d, m + 3 - d, w + m + d, h + m + 3 + d, 14 + d), brush, 1.7f);
    }
    colour(c.panel);
    rt->FillRoundedRectangle(rounded(m, m, w + m, h + m, 14), brush);
    colour(c.border);
    // Half a DIP inwards, because a stroke is centred on its path and would otherwise spill over
    // the panel's edge.
    rt->DrawRoundedRectangle(rounded(m + 0.5f, m + 0.5f, w + m - 0.5f, h + m - 0.5f, 13.5f), brush, 1);
    for (std::size_t i = 0; i < shown.items.size(); ++i) {
        PreviewItem& item = shown.items[i];
        const bool hot = i == shown.hover_index && shown.hover_part != PreviewHoverPart::Nothing;
        const float l = item.card.left + m, t = item.card.top + m, r = item.card.right + m, b = item.card.bottom + m;
        colour(hot ? c.card_hot : c.card);
        rt->FillRoundedRectangle(rounded(l, t, r, b, 9), brush);
        bool icon_shown = false;
        if (!item.icon.empty()) {
            // Created at the first paint and kept with the item. If creation fails, the title
            // takes the icon's place and the next frame tries again.
            if (!item.bitmap) {
                const D2D1_BITMAP_PROPERTIES props = D2D1::BitmapProperties(
                    D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96.0f, 96.0f);
                rt->CreateBitmap(D2D1::SizeU(item.icon_width, item.icon_height), item.icon.data(),
                                 item.icon_width * 4, &props, item.bitmap.GetAddressOf());
            }
            if (item.bitmap) {
                rt->DrawBitmap(item.bitmap.Get(), D2D1::RectF(l + 8, t + 5, l + 24, t + 21), 1.0f,
                               D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
                icon_shown = true;
            }
        }
        // A hovered card gives up room for its close button. A 200 DIP card with an icon has 162
        // for its title, and 144 while hovered.
        const D2D1_RECT_F text_box = D2D1::RectF(l + (icon_shown ? 30 : 8), t + 1, r - (hot ? 26 : 8), t + 26);
        const float title_width = text_box.right - text_box.left;
        // Entering or leaving a card changes this width and forces a new layout; moving between
        // the card and its close button does not.
        if (title_width > 0 && (!item.title_layout || item.title_width != title_width)) {
            const std::wstring title = utf8_to_wide(item.title);
            item.title_layout.Reset();
            item.title_width = title_width;
            res.write->CreateTextLayout(title.c_str(), static_cast<UINT32>(title.size()), res.title.Get(), title_width,
                                        text_box.bottom - text_box.top, item.title_layout.GetAddressOf());
        }
        if (title_width > 0 && item.title_layout) {
            colour(c.title);
            rt->PushAxisAlignedClip(text_box, D2D1_ANTIALIAS_MODE_ALIASED);
            rt->DrawTextLayout(D2D1::Point2F(text_box.left, text_box.top), item.title_layout.Get(), brush,
                               D2D1_DRAW_TEXT_OPTIONS_CLIP);
            rt->PopAxisAlignedClip();
        }
        if (hot) {
            const float cx = preview_close_cx(item.card) + m, cy = preview_close_cy(item.card) + m;
            const bool on_close = shown.hover_part == PreviewHoverPart::Close;
            colour(on_close ? kCloseHot : c.card_hot);
            rt->FillEllipse(D2D1::Ellipse(D2D1::Point2F(cx, cy), 8.5f, 8.5f), brush);
            colour(on_close ? kCrossHot : c.title);
            rt->DrawLine(D2D1::Point2F(cx - 3, cy - 3), D2D1::Point2F(cx + 3, cy + 3), brush, 1.5f);
            rt->DrawLine(D2D1::Point2F(cx - 3, cy + 3), D2D1::Point2F(cx + 3, cy - 3), brush, 1.5f);
        }
        // This plate shows wherever the live thumbnail, fitted to its source's aspect, leaves part
        // of the area free.
        colour(c.card);
        rt->FillRoundedRectangle(rounded(item.thumb.left + m, item.thumb.top + m, item.thumb.right + m,
                                         item.thumb.bottom + m, 5),
                                 brush);
    }
}

float current_opacity(const ShownPreviews& s) {
    if (s.fade_out_at) return previews_fade_out(s.fade_out_from, seconds_since(*s.fade_out_at));
    return previews_fade_in(seconds_since(s.shown_at));
}

// Draws one frame: the panel goes into a fresh bitmap and then to the layered window, after which
// each thumbnail gets its rectangle. Both use the one alpha computed at the start, so panel and
// pictures fade together.
void render_window_previews(HWND window) {
    PreviewsState& st = t_state;
    if (!st.shown || !st.resources) return;
    ShownPreviews& s = *st.shown;
    const std::uint8_t alpha = previews_alpha(current_opacity(s));
    // At scale 1.5 the margin is 36 pixels, so a 600x254 panel needs a 672x326 bitmap.
    const int margin = round_half_away(24 * s.scale);
    const int bw = s.panel.width() + 2 * margin, bh = s.panel.height() + 2 * margin;
    if (bw < 1 || bh < 1) return;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP dib = memory ? vm::create_top_down_dib(screen, bw, bh, &bits) : nullptr;
    if (dib) {
        HGDIOBJ old = SelectObject(memory, dib);
        const RECT whole{0, 0, bw, bh};
        ID2D1DCRenderTarget* rt = st.resources->target.Get();
        if (SUCCEEDED(rt->BindDC(memory, &whole))) {
            rt->BeginDraw();
            rt->Clear(D2D1::ColorF(0, 0, 0, 0));
            rt->SetTransform(D2D1::Matrix3x2F::Scale(s.scale, s.scale));
            paint_window_previews(*st.resources, s, s.request.light != 0);
            (void)rt->EndDraw();
        }
        const POINT at{s.panel.left - margin, s.panel.top - margin};
        // Done once per show: the window becomes visible without taking the focus, and the owner
        // is told. Later frames only replace the content.
        if (!s.first_frame) {
            SetWindowPos(window, HWND_TOPMOST, at.x, at.y, bw, bh, SWP_SHOWWINDOW | SWP_NOACTIVATE);
            s.first_frame = true;
            mark_previews_shown();
        }
        SIZE size{bw, bh};
        POINT source{0, 0};
        // The frame's alpha multiplies the alpha of each pixel: at 128 the panel's 0.93 comes out
        // at about 0.47.
        BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
        UpdateLayeredWindow(window, screen, const_cast<POINT*>(&at), &size, memory, &source, 0, &blend, ULW_ALPHA);
        if (transparency_enabled()) {
            const RECT blur{margin, margin, bw - margin, bh - margin};
            // The region stays the same from frame to frame, so the desktop window manager is
            // asked only when it differs from the last one sent.
            if (!s.last_blur || !EqualRect(&*s.last_blur, &blur)) {
                s.last_blur = blur;
                // The region takes the corner's full ellipse size, hence 28 for the panel's radius
                // of 14. Its right and bottom edges are exclusive, hence the + 1 below.
                const int corner = round_half_away(s.scale * 28);
                if (HRGN region = CreateRoundRectRgn(margin, margin, bw - margin + 1, bh - margin + 1, corner, corner)) {
                    DWM_BLURBEHIND bb{};
                    bb.dwFlags = DWM_BB_ENABLE | DWM_BB_BLURREGION;
                    bb.fEnable = TRUE;
                    bb.hRgnBlur = region;
                    (void)DwmEnableBlurBehindWindow(window, &bb);
                    DeleteObject(region);
                }
            }
        }
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
        // first.
        SelectObject(memory, old);
        DeleteObject(dib);
    }
    if (memory) DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    ThumbnailApi& api = thumbnails();
    for (const PreviewItem& item : s.items) {
        if (!item.thumbnail) continue;
        // Asked in each frame, so a source window that changes size while the popup is open is
        // fitted anew.
        ThumbnailSize source = api.source_size(item.thumbnail).value_or(ThumbnailSize{});
        const ScreenRect d = preview_thumb_destination(item.thumb, source.width, source.height, s.scale);
        (void)api.update(item.thumbnail, RECT{d.left, d.top, d.right, d.bottom}, alpha, alpha != 0);
    }
}

// Starts the close; the frame timer carries it out. A second call does nothing, or the fade would
// start over.
void begin_previews_fade_out() {
    PreviewsState& st = t_state;
    if (!st.shown || st.shown->fade_out_at) return;
    // Read before fade_out_at is set. Closing 0.08 s after the show starts from 0.875, not from 1.
    st.shown->fade_out_from = previews_fade_in(seconds_since(st.shown->shown_at));
    st.shown->fade_out_at = PopupClock::now();
    if (st.window) SetTimer(st.window, kFrameTimer, kPreviewFrameMs, nullptr);
}

// --- Window procedure ---

void on_frame_timer(HWND window) {
    // The pointer is polled because the popup gets no mouse messages while it is elsewhere. After
    // 0.28 s away without a break the fade begins, and 0.12 s later the popup is hidden.
    PreviewsState& st = t_state;
    if (st.shown && !st.shown->fade_out_at) {
        ShownPreviews& s = *st.shown;
        POINT p{};
        GetCursorPos(&p);
        auto inside = [&p](LONG l, LONG t, LONG r, LONG b) { return p.x >= l && p.x < r && p.y >= t && p.y < b; };
        const bool in_popup = inside(s.panel.left, s.panel.top, s.panel.right, s.panel.bottom);
        const RECT& d = s.request.dock_rect;
        const bool in_dock = inside(d.left, d.top, d.right, d.bottom);
        // Normally the dock counts as inside too, so moving between item and popup keeps it open.
        // Once the previews are cancelled, only the popup itself does.
        const bool away = s.pending_cancel ? !in_popup : (!in_popup && !in_dock);
        if (away) {
            if (!s.away_at) s.away_at = PopupClock::now();
            if (seconds_since(*s.away_at) >= kPreviewAwaySeconds) begin_previews_fade_out();
        } else {
            s.away_at.reset();
        }
    }
    // Also ends a frame timer that fires with nothing shown. Hiding destroys the shown state, so
    // references into it must not be used afterwards.
    if (!st.shown || (st.shown->fade_out_at && seconds_since(*st.shown->fade_out_at) >= kPreviewFadeOutSeconds)) {
        hide_window_previews();
        return;
    }
    render_window_previews(window);
}

// The client area includes the shadow margin, which is taken off after dividing by the scale: at
// 1.5, client x 186 is 124 DIPs and panel x 100.
std::optional<PreviewHit> hit_at(const ShownPreviews& s, LPARAM lparam) {
    const float x = float(GET_X_LPARAM(lparam)) / s.scale - kPreviewShadowMargin;
    const float y = float(GET_Y_LPARAM(lparam)) / s.scale - kPreviewShadowMargin;
    std::vector<PreviewCardBox> cards;
    for (const auto& item : s.items) cards.push_back({item.card, item.thumb});
    return hit_preview_card(cards, x, y);
}

void on_mouse_move(HWND window, LPARAM lparam) {
    PreviewsState& st = t_state;
    if (!st.shown) return;
    ShownPreviews& s = *st.shown;
    // Windows sends one leave message per request, so on_mouse_leave clears the flag and the next
    // move asks again.
    if (!s.tracking) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
        s.tracking = TrackMouseEvent(&track) != FALSE;
    }
    const auto hit = hit_at(s, lparam);
    // Off the cards the index is kept, so moving about in a gap changes nothing and draws nothing.
    const std::size_t index = hit ? hit->index : s.hover_index;
    const PreviewHoverPart part = hit ? hit->part : PreviewHoverPart::Nothing;
    if (index == s.hover_index && part == s.hover_part) return;
    s.hover_index = index;
    s.hover_part = part;
    render_window_previews(window);
}

void on_click(LPARAM lparam) {
    PreviewsState& st = t_state;
    if (!st.shown || st.shown->fade_out_at) return;
    const auto hit = hit_at(*st.shown, lparam);
    if (!hit) return;
    // Copied out now, because both hiding and showing again destroy the items.
    HWND target = st.shown->items[hit->index].window;
    if (hit->part == PreviewHoverPart::Close) {
        close_windows({target});
        // A copy, since show_window_previews hides first and so destroys the request held in
        // `shown`. The remaining cards are laid out at once, without waiting for the window to
        // close.
        PreviewRequest rest = st.shown->request;
        std::erase(rest.windows, target);
        if (rest.windows.empty()) begin_previews_fade_out();
        else show_window_previews(rest);
        return;
    }
    hide_window_previews();
    activate_window({target});
}

void on_mouse_leave(HWND window) {
    PreviewsState& st = t_state;
    if (!st.shown) return;
    // Cleared even when no card was hovered; otherwise the next entry would not ask for a leave
    // message.
    st.shown->tracking = false;
    if (st.shown->hover_part == PreviewHoverPart::Nothing) return;
    st.shown->hover_part = PreviewHoverPart::Nothing;
    render_window_previews(window);
}

// Exceptions must not pass through a window procedure, so everything the handlers throw ends here.
LRESULT CALLBACK previews_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    try {
        switch (message) {
            // A click on a card must not take the focus from the window in use.
            case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
            case WM_NCHITTEST: return HTCLIENT;
            case WM_TIMER:
                if (wparam == kOpenTimer) {
                    // Windows timers repeat until killed; this one is meant to fire once.
                    KillTimer(window, kOpenTimer);
                    // The request is taken out of `pending` before it is shown, so it cannot open
                    // twice.
                    if (auto request = std::exchange(t_state.pending, std::nullopt)) show_window_previews(*request);
                    return 0;
                }
                if (wparam == kFrameTimer) {
                    on_frame_timer(window);
                    return 0;
                }
                if (wparam == kReleaseTimer) {
                    KillTimer(window, kReleaseTimer);
                    // Killing a timer does not remove a message already queued, so a popup shown
                    // in the meantime must keep its resources.
                    if (!t_state.shown) t_state.resources.reset();
                    return 0;
                }
                break;
            case WM_MOUSEMOVE: on_mouse_move(window, lparam); return 0;
            case WM_LBUTTONUP: on_click(lparam); return 0;
            case WM_MOUSELEAVE: on_mouse_leave(window); return 0;
        }
    } catch (...) {
        // The popup is a luxury: a failure here must not end the dock.
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

void set_previews_thumbnails(ThumbnailApi* api) {
    g_api = api;
    g_available = -1;
}

// True from the first frame of a show until the hide, the fade-out included; being atomic, it can
// be read from other threads.
bool previews_visible() { return g_visible.load(); }

// Finds out by registering a thumbnail and giving it straight back. The answer is remembered until
// set_previews_thumbnails clears it; a missing popup window is not remembered, so the next call
// tries again.
bool window_previews_available() {
    int known = g_available.load();
    if (known >= 0) return known == 1;
    HWND window = previews_window();
    if (!window) return false;
    // Any window of ours will do as the source; only "not implemented" switches previews off.
    HWND source = dock_globals().dock_window.load();
    // A window cannot be the source of its own thumbnail, so the desktop window stands in.
    if (!source || source == window) source = GetDesktopWindow();
    auto probe = thumbnails().register_thumbnail(window, source);
    if (probe.ok()) thumbnails().unregister_thumbnail(probe.value());
    known = (!probe.ok() && probe.error().code == kNotImplemented) ? 0 : 1;
    g_available = known;
    return known == 1;
}

// Replaces whatever is shown. An early return leaves the popup hidden.
void show_window_previews(const PreviewRequest& request) {
    // Comes before the new owner is stored, so that the previous owner is told of the hide and the
    // new one of the show.
    hide_window_previews();
    g_owner = request.owner;
    g_reply = request.reply_message;
    PreviewsState& st = t_state;
    HWND window = previews_window();
    if (!window) return;
    // The hide above has just armed this timer if resources exist.
    KillTimer(window, kReleaseTimer);
    if (!st.resources) st.resources = create_resources();
    if (!st.resources) return;
    const float scale = static_cast<float>(GetDpiForSystem()) / 96.0f;
    ThumbnailApi& api = thumbnails();
    std::vector<PreviewItem> items;
    std::vector<float> widths;
    // The limit applies to the windows looked at, so those that fail to register use up places
    // too.
    const std::size_t examined = std::min(request.windows.size(), kMaxPreviewWindows);
    for (std::size_t i = 0; i < examined; ++i) {
        HWND source = request.windows[i];
        auto thumb = api.register_thumbnail(window, source);
        // A window that cannot be registered gets no card. `items` and `widths` grow together
        // below, because the layout's boxes are matched to the items by index.
        if (!thumb.ok()) continue;
        PreviewItem item;
        item.window = source;
        item.thumbnail = thumb.value();
        read_icon(window_icon(source), item);
        item.title = window_title(source);
        ThumbnailSize size = api.source_size(item.thumbnail).value_or(ThumbnailSize{});
        widths.push_back(preview_thumb_width(size.width, size.height));
        items.push_back(std::move(item));
    }
    if (items.empty()) return;
    const ScreenPoint anchor{request.anchor_x, request.anchor_y};
    const ScreenRect work = work_area_of(anchor);
    // Bottom and top (0 and 1) lay the cards in rows, left and right in columns.
    const PreviewsLayout layout = layout_previews(widths, request.edge < 2, work, scale);
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].card = layout.cards[i].card;
        items[i].thumb = layout.cards[i].thumb;
    }
    ShownPreviews shown;
    shown.request = request;
    shown.items = std::move(items);
    // Taken after the icons are fetched, which can be slow; started earlier, the fade-in could be
    // over before the first frame.
    shown.shown_at = PopupClock::now();
    shown.panel = place_previews(anchor, request.edge, layout.width, layout.height, scale, work);
    shown.width = layout.width;
    shown.height = layout.height;
    shown.scale = scale;
    st.shown = std::move(shown);
    SetTimer(window, kFrameTimer, kPreviewFrameMs, nullptr);
    // The first frame is drawn now and not after the timer's first tick.
    render_window_previews(window);
}

// Does not close a showing popup at once: the frame timer fades it out when the pointer has been
// outside it for 0.28 s, which leaves time to move from the dock onto the cards.
void cancel_window_previews() {
    PreviewsState& st = t_state;
    st.pending.reset();
    if (st.shown) st.shown->pending_cancel = true;
    if (st.window) KillTimer(st.window, kOpenTimer);
}

// Closes without a fade and can be called when nothing is shown. A request waiting for the open
// timer is left alone.
void hide_window_previews() {
    PreviewsState& st = t_state;
    if (st.shown) {
        // Must come before the reset, which would lose the registrations without giving them back.
        drop_preview_items(st.shown->items);
        st.shown.reset();
    }
    if (st.window) {
        KillTimer(st.window, kFrameTimer);
        ShowWindow(st.window, SW_HIDE);
        if (st.resources) SetTimer(st.window, kReleaseTimer, kReleaseAfterMs, nullptr);
    }
    if (g_visible.exchange(false)) post_reply();
}

// Unlike cancel_window_previews, leaves a showing popup unmarked.
void drop_pending_previews() {
    PreviewsState& st = t_state;
    st.pending.reset();
    if (st.window) KillTimer(st.window, kOpenTimer);
}

bool keep_previews_showing(const std::vector<HWND>& windows) {
    PreviewsState& st = t_state;
    // The lists must match in order as well: the same windows in another order count as different.
    if (!st.shown || st.shown->fade_out_at || st.shown->request.windows != windows) return false;
    st.shown->pending_cancel = false;
    st.shown->away_at.reset();
    return true;
}

bool previews_ready() { return previews_window() != nullptr; }

std::optional<std::vector<HWND>> previews_showing() {
    PreviewsState& st = t_state;
    if (!st.shown || st.shown->fade_out_at) return std::nullopt;
    // The windows asked for, not only those that got a card, so a comparison with a new request
    // also holds when some could not be registered.
    return st.shown->request.windows;
}

void open_previews_later(PreviewRequest request) {
    PreviewsState& st = t_state;
    HWND window = previews_window();
    if (!window) return;
    // Replaces an earlier request that has not opened yet.
    st.pending = std::move(request);
    SetTimer(window, kOpenTimer, kPreviewOpenDelayMs, nullptr);
}

std::optional<PreviewsView> previews_view() {
    PreviewsState& st = t_state;
    if (!st.shown) return std::nullopt;
    PreviewsView view;
    view.window = st.window;
    view.panel = st.shown->panel;
    view.closing = st.shown->fade_out_at.has_value();
    view.scale = st.shown->scale;
    for (const auto& item : st.shown->items) {
        // Each edge is rounded relative to the panel: at scale 1.5 a card starting at 10 DIPs lies
        // 15 pixels in.
        auto px = [&](float v) { return round_half_away(v * view.scale); };
        view.cards.push_back({view.panel.left + px(item.card.left), view.panel.top + px(item.card.top),
                              view.panel.left + px(item.card.right), view.panel.top + px(item.card.bottom)});
        view.windows.push_back(item.window);
    }
    return view;
}

void render_previews_now() {
    if (t_state.window) render_window_previews(t_state.window);
}

}  // namespace vm
