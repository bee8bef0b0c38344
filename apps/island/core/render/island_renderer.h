#pragma once
// IslandRenderer: Direct2D into a 32-bit DIB presented with UpdateLayeredWindowIndirect, the
// shared text formats, per-frame brush pools and masked layers. Where Direct2D here lacks a
// piece (layer masks and opacity are ignored under Wine, Segoe fonts are absent) the renderer
// brings its own: every painter draws through it, so they all get the same fallback.
#include <windows.h>
#include <d2d1.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <array>
#include <string>
#include <vector>

#include "colors.h"
#include "island_geometry.h"
#include "island_settings.h"

using Microsoft::WRL::ComPtr;

// Widths of the texts last measured for one place (a text that comes back, like the clock
// between two states, is not measured again); a width holds for one format and size.
struct MeasuredText {
    struct Entry {
        std::wstring text;
        IDWriteTextFormat* format = nullptr;
        float size = 0;
        float width = 0;
    };
    std::vector<Entry> recent;  // newest last
    std::wstring text;
    float width = 0;
    bool valid = false;
};

struct PresentState {
    int x = 0, y = 0;
    IslandRectI content;
    BYTE alpha = 0;
    bool succeeded = false;
    double lastFull = -1e9;
};

// A recorded pill shape for the backdrop windows.
struct BackdropShape {
    D2D1_RECT_F rect{};
    float radius = 0;
};

enum class TextFormatId : int {
    Label, Small, Caption, Large, Heading, Icon, IconLarge, IconSmall, Clock, Huge, Grid, Hero, Title, Count
};

class IslandRenderer {
public:
    IslandRenderer() = default;
    ~IslandRenderer();
    IslandRenderer(const IslandRenderer&) = delete;
    IslandRenderer& operator=(const IslandRenderer&) = delete;

    bool Initialize(HWND window);
    bool EnsureBitmap(int width, int height);
    bool BeginFrame(const IslandRectI& dirty);
    bool EndFrame(POINT position, BYTE alpha, const IslandRectI& content, const IslandRectI& dirty, bool full, double now);
    void Release();

    // The target painters draw on: the frame's target, or the open layer's offscreen target.
    ID2D1RenderTarget* Target() const;
    ID2D1Factory* Factory() const { return d2d_.Get(); }
    IDWriteFactory* WriteFactory() const { return dwrite_.Get(); }
    ID2D1SolidColorBrush* SolidBrush(IslandColor colour);
    // The next Direct2D layer of the frame's pool (created on demand); null when none can be made.
    ID2D1Layer* NextLayer();

    // A layer clipped to `mask` (window coordinates; null: no clip) at `opacity`; painters then draw into
    // Target() until PopLayer. Direct2D layers where they work, else content composited
    // through the mask with a bitmap brush.
    bool PushLayer(ID2D1Geometry* mask, float opacity);
    void PopLayer();
    bool LayersNative() const { return layersNative_; }

    // Text.
    void RebuildTextFormats(float scale, const std::wstring& family, float textScale);
    IDWriteTextFormat* Format(TextFormatId id) const { return formats_[size_t(id)].Get(); }
    // Makes `slot` with `family`, else `fallback` (when it differs), else "Segoe UI"; each
    // family is first resolved to an installed one.
    HRESULT CreateTextFormatWithFallback(const std::wstring& family, const std::wstring& fallback, int weight,
                                         float size, ComPtr<IDWriteTextFormat>& slot);
    // The system has "Segoe Fluent Icons" (else the icon formats use "Segoe MDL2 Assets").
    bool IconFontHasFluent() const { return iconFontHasFluent_; }
    float MeasureTextCached(const std::wstring& text, IDWriteTextFormat* format, MeasuredText& memo);
    // Lines and height of `text` wrapped at `width`; false when DirectWrite cannot say.
    bool MeasureTextBlock(const std::wstring& text, IDWriteTextFormat* format, float width, unsigned& lines, float& height);
    // `text` shortened with "…" to at most `mostLines` lines of 330 units, and its height.
    std::pair<std::wstring, float> TrimTextToLines(const std::wstring& text, IDWriteTextFormat* format, unsigned mostLines);
    // An installed family for a wanted one (the wanted one, "Segoe UI", the message font,
    // the first installed family).
    std::wstring ResolveFamily(const std::wstring& wanted);
    // x of the caret before `index`; cluster widths when hit-testing is refused.
    float CaretX(IDWriteTextLayout* layout, unsigned index);
    // Left edge and width of the units [start, start + length) on the first line; from the
    // cluster widths when range hit-testing is refused.
    std::pair<float, float> TextRangeExtent(IDWriteTextLayout* layout, unsigned start, unsigned length);

    // Role brushes: created on first use, recoloured every frame from the theme; painters set
    // the opacity they need before each use.
    struct RoleBrushes {
        ComPtr<ID2D1SolidColorBrush> accent, alert, primary, secondary, base, shade;
    };
    void PrepareRoleBrushes(const IslandSettings& settings, IslandColor accent);
    const RoleBrushes& Roles() const { return roles_; }

    // The quick-lookup card: its two wrapping formats and the trimmed texts.
    struct LookupCardLayout {
        std::wstring key, definition, example;
        float definitionHeight = 0, exampleHeight = 0;
        bool valid = false;
    };
    const LookupCardLayout& LookupCardTexts(const std::wstring& definition, const std::wstring& example,
                                            const IslandSettings& settings);
    // Height of the quick-lookup panel; `suggestionRows` and `queryEmpty` describe text entry.
    float LookupPanelHeight(int phase, const std::wstring& definition, const std::wstring& example,
                            const std::wstring& subtitle, const IslandSettings& settings, int suggestionRows,
                            bool queryEmpty);
    // The expanded pages' weight-900 format ("Segoe UI" when the family cannot be made).
    void CreateHeavyTextFormat(const std::wstring& family, float size, ComPtr<IDWriteTextFormat>& slot);

    // A closed rounded-rectangle path whose corners are Bézier arcs (the one arc helper).
    ComPtr<ID2D1PathGeometry> RoundedRectPath(const D2D1_RECT_F& r, float radius);

    std::array<MeasuredText, 2> memos;  // the pill clock and the pill weather text
    std::vector<BackdropShape> backdropShapes;
    PresentState present;
    int Width() const { return width_; }
    int Height() const { return height_; }
    int CapacityWidth() const { return capWidth_; }
    int CapacityHeight() const { return capHeight_; }
    HDC MemoryDc() const { return dc_; }
    // Pixels of the DIB (premultiplied BGRA, top-down, CapacityWidth() per row) for tests.
    const std::uint32_t* Pixels() const { return bits_; }

private:
    bool SelfTestLayers();
    void CreateCardTextFormat(const std::wstring& family, DWRITE_FONT_STYLE style, float size,
                              ComPtr<IDWriteTextFormat>& slot);
    RoleBrushes roles_;
    ComPtr<IDWriteTextFormat> cardDefinition_, cardExample_;
    float cardTextScale_ = -1;
    std::wstring cardFamily_;
    LookupCardLayout card_;

    HWND window_ = nullptr;
    HDC dc_ = nullptr;
    HBITMAP dib_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    std::uint32_t* bits_ = nullptr;
    int width_ = 0, height_ = 0, capWidth_ = 0, capHeight_ = 0;
    ComPtr<ID2D1Factory> d2d_;
    ComPtr<ID2D1DCRenderTarget> target_;
    ComPtr<IDWriteFactory> dwrite_;
    std::array<ComPtr<IDWriteTextFormat>, size_t(TextFormatId::Count)> formats_;
    float builtScale_ = -1, builtTextScale_ = -1;
    std::wstring builtFamily_;
    bool formatsBuilt_ = false;
    bool iconFontHasFluent_ = false;
    std::vector<ComPtr<ID2D1SolidColorBrush>> brushes_;
    size_t brushCursor_ = 0;
    IslandRectI frame_;
    bool layersNative_ = false;
    struct OpenLayer {
        ComPtr<ID2D1BitmapRenderTarget> target;  // offscreen path
        ComPtr<ID2D1Geometry> mask;
        float opacity = 1;
        bool native = false;
    };
    std::vector<OpenLayer> open_;
    std::vector<ComPtr<ID2D1BitmapRenderTarget>> layerPool_;
    std::vector<ComPtr<ID2D1Layer>> nativeLayers_;
    size_t layerCursor_ = 0;
};
