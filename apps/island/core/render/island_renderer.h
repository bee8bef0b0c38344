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
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "settings/colors.h"
#include "loop/island_geometry.h"
#include "settings/island_settings.h"
#include "render/text_formats.h"

// Adds a circular arc as Bézier segments (Direct2D's own arcs are dropped under Wine);
// radians, clockwise on screen.
void AddArcBeziers(ID2D1GeometrySink* sink, D2D1_POINT_2F centre, float radius, float start, float sweep);

struct BitmapPixels;
struct MediaInfo;
struct ViewSlots;  // the views' state kept with the renderer (views/view_slots.h)
struct LyricsLine;
struct CalendarCache;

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

// A gradient brush kept by a painter and the key of the stops it was made from.
struct GradientSlot {
    ComPtr<ID2D1LinearGradientBrush> linear;
    ComPtr<ID2D1RadialGradientBrush> radial;
    std::uint64_t key = 0;
};

// A device bitmap and the id of the image it was made from.
struct BitmapSlot {
    ComPtr<ID2D1Bitmap> bitmap;
    std::uint64_t id = 0;
};

enum class GlyphKind : unsigned { Wind, Temperature, Humidity, Cpu, Memory, Gpu, Upload, Download, Disk, Gauge };

// Draws a one-line `layout` with its box at `origin` as DrawTextLayout does, but only the glyphs
// that meet [left, right] (the caller clips to that span): a long line costs a frame what its
// shown part does.
void DrawLayoutSpan(ID2D1RenderTarget* target, IDWriteTextLayout* layout, D2D1_POINT_2F origin, float left, float right,
                    ID2D1Brush* brush);
// The span along x, in the units of the target's transform, where the target has pixels; false
// when the transform turns or mirrors the drawing (no span then).
bool VisibleAcross(ID2D1RenderTarget* target, float& left, float& right);
// Draws only the glyphs of the text range [first, first + count) of `layout` where the whole
// layout at `origin` puts them: a letter of a line laid out once.
void DrawLayoutRange(ID2D1RenderTarget* target, IDWriteTextLayout* layout, D2D1_POINT_2F origin, unsigned first,
                     unsigned count, ID2D1Brush* brush);
// A one-line layout with its box at the top left of `box`, clipped to it, as DrawText with the
// clip option draws its text: only the glyphs the box shows.
void DrawLayoutIn(ID2D1RenderTarget* target, IDWriteTextLayout* layout, const D2D1_RECT_F& box, ID2D1Brush* brush);

// One line of text that scrolls when it does not fit its box; the layout holds the text cut for
// one line (CutForLine).
struct MarqueeTextState {
    std::wstring text;
    IDWriteTextFormat* format = nullptr;
    float height = 0;
    ComPtr<IDWriteTextLayout> layout;
    float width = 0;
};

// A text that cross-fades when it changes.
struct ChangingTextState {
    std::wstring current, previous;
    double changeStart = -1;
    double lastDrawn = -1;
    MarqueeTextState previousState;
};

// A laid-out lyrics line, its text cut for one line (CutForLine).
struct LyricLineEntry {
    std::wstring text;
    ComPtr<IDWriteTextLayout> layout;
    float width = 0, height = 0;
};

// The colours of one frame, prepared by the render loop before the painter runs.
struct FramePalette {
    float pillOpacity = 1;
    IslandColor pillColor;
    bool darkPill = true;
    IslandColor washColor, tileColor, dividerColor, contourColor, shadowColor;
    IslandColor primaryTextColor, secondaryTextColor, mutedTextColor;
    IslandColor accent, accentWash, bloomColor;
    bool geometrySettled = false;
};

// What the expanded host leaves for the shared drawing operations.
struct ExpandedHostValues {
    float stripPosition = 0;   // continuous page index of the page strip
    float stripVelocity = 0;   // pages per second
    float globalAlpha = 1;
    float badgeReveal = 0;     // 0..1 of the media app badge
    bool expandedMediaTransitions = false;
};

// Slots of the painters, by use.
enum class BitmapSlotId : int {
    ClipboardThumbnail, ClipboardIcon, NotificationIcon, SongCover, Count
};
enum class MarqueeSlotId : int { ClipboardText, NotificationText, SongTitle, SongArtist, Count };
enum class GradientSlotId : int { Depth, Bloom, ProgressTrack, Count };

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
    // The same with content bounds; mask and bounds are in the units of the target's transform
    // at the push, as a Direct2D layer takes them.
    bool PushLayer(const D2D1_RECT_F& bounds, ID2D1Geometry* mask, float opacity);
    void PopLayer();
    bool LayersNative() const { return layersNative_; }

    // Text.
    void RebuildTextFormats(float scale, const std::wstring& family, float textScale);
    IDWriteTextFormat* Format(TextFormatId id) const { return formats_[size_t(id)].Get(); }
    // The small-text boost the formats were built with (1.0 .. 1.4).
    float TextBoost() const { return smallTextBoost_; }
    // Makes `slot` with `family`, else `fallback` (when it differs), else "Segoe UI"; each
    // family is first resolved to an installed one.
    HRESULT CreateTextFormatWithFallback(const std::wstring& family, const std::wstring& fallback, int weight,
                                         float size, ComPtr<IDWriteTextFormat>& slot);
    // The system has "Segoe Fluent Icons" (else the icon formats use "Segoe MDL2 Assets").
    bool IconFontHasFluent() const { return iconFontHasFluent_; }
    // "Segoe Fluent Icons" or "Segoe MDL2 Assets" is installed; icon glyphs are drawn only then.
    bool IconFontInstalled() const { return iconFontInstalled_; }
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
    // The same, false when neither hit-testing nor the cluster widths can place it.
    bool CaretAt(IDWriteTextLayout* layout, unsigned index, float& x);
    // Left edge and width of the units [start, start + length) on the first line; from the
    // cluster widths when range hit-testing is refused.
    std::pair<float, float> TextRangeExtent(IDWriteTextLayout* layout, unsigned start, unsigned length);

    // Role brushes: created on first use, recoloured every frame from the theme; painters set
    // the opacity they need before each use.
    struct RoleBrushes {
        ComPtr<ID2D1SolidColorBrush> accent, alert, primary, secondary, base, shade;
        ComPtr<ID2D1SolidColorBrush> wash, tile;  // the palette's contrast colours
        ComPtr<ID2D1SolidColorBrush> glyph;       // primary text at opacity 1, for the page painters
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
    IDWriteTextFormat* CardDefinitionFormat() const { return cardDefinition_.Get(); }
    IDWriteTextFormat* CardExampleFormat() const { return cardExample_.Get(); }
    // Height of the quick-lookup panel; `suggestionRows` and `queryEmpty` describe text entry.
    float LookupPanelHeight(int phase, const std::wstring& definition, const std::wstring& example,
                            const std::wstring& subtitle, const IslandSettings& settings, int suggestionRows,
                            bool queryEmpty);
    // The expanded pages' weight-900 format ("Segoe UI" when the family cannot be made).
    void CreateHeavyTextFormat(const std::wstring& family, float size, ComPtr<IDWriteTextFormat>& slot);

    // A closed rounded-rectangle path whose corners are Bézier arcs (the one arc helper).
    ComPtr<ID2D1PathGeometry> RoundedRectPath(const D2D1_RECT_F& r, float radius);

    // Shapes, gradients, images and glyphs shared by the painters.
    ComPtr<ID2D1Geometry> ShapeGeometry(const D2D1_RECT_F& rect, float radius, bool notch);
    ComPtr<ID2D1PathGeometry> BuildNotchPath(const D2D1_RECT_F& rect, float radius);
    void StrokeShape(const D2D1_RECT_F& rect, float radius, bool notch, ID2D1Brush* brush, float width);
    ID2D1LinearGradientBrush* LinearGradient(GradientSlot& slot, const D2D1_GRADIENT_STOP* stops, unsigned count,
                                             D2D1_POINT_2F start, D2D1_POINT_2F end);
    ID2D1RadialGradientBrush* RadialGradient(GradientSlot& slot, const D2D1_GRADIENT_STOP* stops,
                                             D2D1_POINT_2F centre, float rx, float ry);
    void DrawPageIndicator(const D2D1_RECT_F& rect, int pageCount);
    std::uint64_t ArtworkKey(const MediaInfo& media);
    void DrawArtwork(const MediaInfo& media, const D2D1_RECT_F& rect, float radius, bool showBadge);
    void DrawPixels(const BitmapPixels* image, const D2D1_RECT_F& rect, BitmapSlot& slot, float opacity);
    void DrawPixelsInCircle(const BitmapPixels* image, D2D1_POINT_2F centre, float radius, BitmapSlot& slot,
                            float opacity);
    void DrawGlyph(D2D1_POINT_2F centre, float size, GlyphKind kind, ID2D1Brush* brush);
    // Round caps and joins, made on first use; shared by the lookup icons and caret.
    ID2D1StrokeStyle* RoundStrokeStyle();
    // The geometries the cache holds (tests).
    size_t ShapeCacheSize() const;
    std::uint64_t FingerprintCount() const { return fingerprints_; }

    // Single-line layouts and the lyrics lines.
    ComPtr<IDWriteTextLayout> MakeLineLayout(const std::wstring& text, IDWriteTextFormat* format, float maxWidth,
                                             DWRITE_TEXT_METRICS* metrics, bool trimmed);
    // Layouts of the texts drawn lately, kept per text, format and box: a painter that draws the
    // same text in the same box again reuses its layout instead of laying the text out every
    // frame. A box layout wraps as DrawText does, with the format's alignments as they are at
    // the call; a line layout is MakeLineLayout's.
    ComPtr<IDWriteTextLayout> BoxLayout(const std::wstring& text, IDWriteTextFormat* format, float width, float height,
                                        DWRITE_TEXT_METRICS* metrics = nullptr);
    ComPtr<IDWriteTextLayout> LineLayout(const std::wstring& text, IDWriteTextFormat* format, float maxWidth,
                                         DWRITE_TEXT_METRICS* metrics, bool trimmed);
    // DrawText of `text` in `rect` through a kept box layout; of a text that runs on past what
    // the target (or, clipped, the box) shows, only the glyphs that show are drawn.
    void DrawTextBox(const std::wstring& text, IDWriteTextFormat* format, const D2D1_RECT_F& rect, ID2D1Brush* brush,
                     bool clip);
    // Layouts made through the two above since the start (tests, benchmarks).
    std::uint64_t LayoutsMade() const { return layoutsMade_; }
    void EnsureLyricsFormat(const IslandSettings& settings);
    IDWriteTextFormat* LyricsFormat() const { return lyricsFormat_.Get(); }
    const LyricLineEntry& GetLyricLineLayout(const std::vector<LyricsLine>* lines, int index);
    void MakeLyricLineEntry(LyricLineEntry& entry, const std::wstring& text, IDWriteTextFormat* format);
    void ClearLyricLayouts() { lyricLayouts_.clear(); }
    size_t LyricLayoutCount() const { return lyricLayouts_.size(); }
    void DrawProgressTipDot(float x, float y);

    // The frame's palette and the painters' slots.
    FramePalette palette;
    ExpandedHostValues host;
    bool accentKnown = false;
    double accentTime = 0;
    BitmapSlot artworkSlot, appIconSlot;
    std::array<BitmapSlot, size_t(BitmapSlotId::Count)> bitmapSlots;
    std::array<MarqueeTextState, size_t(MarqueeSlotId::Count)> marquees;
    std::array<GradientSlot, size_t(GradientSlotId::Count)> gradients;
    ComPtr<ID2D1SolidColorBrush> micDotBrush, camDotBrush;
    BitmapSlot& Slot(BitmapSlotId id) { return bitmapSlots[size_t(id)]; }
    MarqueeTextState& Marquee(MarqueeSlotId id) { return marquees[size_t(id)]; }
    GradientSlot& Gradient(GradientSlotId id) { return gradients[size_t(id)]; }
    ComPtr<ID2D1Layer> fadeSlideLayer;
    D2D1_MATRIX_3X2_F fadeSlideTransform = D2D1::IdentityMatrix();
    ComPtr<ID2D1Layer> carouselLayer;
    // Made by the views on first use, released with the renderer.
    std::shared_ptr<ViewSlots> viewSlots;

    // What the module page painters draw with, set each frame from the palette.
    struct PageKit {
        ID2D1SolidColorBrush* glyphBrush = nullptr;       // primary text colour, opacity 1
        ID2D1SolidColorBrush* cardBrush = nullptr;        // wash colour
        ID2D1SolidColorBrush* hoveredCardBrush = nullptr; // tile colour
        IslandColor foreground, accent, divider, track;
        float contentOpacity = 1;
        ComPtr<IDWriteTextFormat> weatherDescriptionFormat;
        float weatherDescriptionSize = 0;
        std::unordered_map<std::wstring, BitmapSlot> bitmaps;  // per drawn image
        std::shared_ptr<CalendarCache> calendar;  // the calendar page's locale texts
    };
    PageKit page;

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
    float smallTextBoost_ = 1;
    std::wstring builtFamily_;
    bool formatsBuilt_ = false;
    bool iconFontHasFluent_ = false;
    bool iconFontInstalled_ = false;
    std::vector<ComPtr<ID2D1SolidColorBrush>> brushes_;
    size_t brushCursor_ = 0;
    IslandRectI frame_;
    bool layersNative_ = false;
    struct OpenLayer {
        ComPtr<ID2D1BitmapRenderTarget> target;  // offscreen path
        ComPtr<ID2D1Geometry> mask;
        D2D1_RECT_F bounds = D2D1::InfiniteRect();
        D2D1_MATRIX_3X2_F transform = D2D1::IdentityMatrix();  // the parent's at the push
        float opacity = 1;
        bool native = false;
    };
    struct ShapeEntry {
        D2D1_RECT_F rect{};
        float radius = 0;
        bool notch = false;
        ComPtr<ID2D1Geometry> geometry;
        std::uint64_t stamp = 0;
    };
    std::array<ShapeEntry, 32> shapes_;
    std::uint64_t shapeCounter_ = 0;
    std::uint64_t artworkMemoId_ = 0, artworkMemoKey_ = 0, fingerprints_ = 0;
    ComPtr<ID2D1StrokeStyle> roundStroke_;
    ComPtr<IDWriteTextFormat> lyricsFormat_;
    float lyricsScale_ = -1;
    std::wstring lyricsFamily_;
    bool lyricsFormatTried_ = false;
    std::unordered_map<int, LyricLineEntry> lyricLayouts_;
    struct KeptLayout {
        std::wstring text;
        ComPtr<IDWriteTextFormat> format;  // held, so that its address names it while kept
        float width = 0, height = 0;
        int kind = 0;  // 0 box, 1 line, 2 trimmed line
        int textAlignment = 0, paragraphAlignment = 0, wrapping = 0;
        ComPtr<IDWriteTextLayout> layout;
        DWRITE_TEXT_METRICS metrics{};
        std::uint64_t used = 0;
    };
    KeptLayout* FindKeptLayout(const KeptLayout& key);
    KeptLayout& KeepLayout(KeptLayout&& entry);
    std::vector<KeptLayout> kept_;
    std::uint64_t keptClock_ = 0, layoutsMade_ = 0;
    std::vector<OpenLayer> open_;
    std::vector<ComPtr<ID2D1BitmapRenderTarget>> layerPool_;
    std::vector<ComPtr<ID2D1Layer>> nativeLayers_;
    size_t layerCursor_ = 0;
};
