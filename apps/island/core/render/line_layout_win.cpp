// Single-line text layouts, the drawing of the shown part of a long line, the lyrics format and
// the cache of laid-out lyrics lines, and the accent dot at the tip of a progress bar.
#include <algorithm>
#include <cmath>

#include "state/live_state.h"
#include "render/island_renderer.h"
#include "render/text_fit.h"

namespace {

// DirectWrite walks the layout and snaps as it does for Direct2D's own drawing; of each run only
// the glyphs within the span, or only those of a text range, go on to the target.
class SpanRenderer final : public IDWriteTextRenderer {
public:
    // Span mode: left and right are in the same coordinates as the origin handed to
    // IDWriteTextLayout::Draw. The target and brush are held as plain pointers, so both must
    // outlive the draw call.
    SpanRenderer(ID2D1RenderTarget* target, ID2D1Brush* brush, float left, float right)
        : target_(target), brush_(brush), left_(left), right_(right) {}
    // Text mode: picks characters by position in the layout's text, as the half-open range first
    // to first + count. First 5 with count 3 takes positions 5, 6 and 7.
    SpanRenderer(ID2D1RenderTarget* target, ID2D1Brush* brush, unsigned first, unsigned count)
        : target_(target), brush_(brush), byText_(true), first_(first), end_(first + count) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == __uuidof(IUnknown) || id == __uuidof(IDWritePixelSnapping) || id == __uuidof(IDWriteTextRenderer)) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the drawing call's stack.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Answering FALSE keeps snapping on, which is why DirectWrite then needs the true transform
    // and pixel density from the two methods below to place baselines on whole pixels.
    HRESULT STDMETHODCALLTYPE IsPixelSnappingDisabled(void*, WINBOOL* disabled) override {
        *disabled = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentTransform(void*, DWRITE_MATRIX* m) override {
        D2D1_MATRIX_3X2_F t;
        target_->GetTransform(&t);
        *m = DWRITE_MATRIX{t._11, t._12, t._21, t._22, t._31, t._32};
        return S_OK;
    }
    // Direct2D counts 96 DPI as one pixel per DIP, so a target at 144 DPI answers 1.5.
    HRESULT STDMETHODCALLTYPE GetPixelsPerDip(void*, FLOAT* ppd) override {
        float dx = 96, dy = 96;
        target_->GetDpi(&dx, &dy);
        *ppd = dy / 96;
        return S_OK;
    }
    // x and y are the baseline origin of the run. A left-to-right run grows rightwards from x, a
    // right-to-left run leftwards, so x is then its right end.
    HRESULT STDMETHODCALLTYPE DrawGlyphRun(void*, FLOAT x, FLOAT y, DWRITE_MEASURING_MODE mode, const DWRITE_GLYPH_RUN* run,
                                           const DWRITE_GLYPH_RUN_DESCRIPTION* description, IUnknown*) override {
        if (!run || run->glyphCount == 0) return S_OK;
        // Such a run can't be cut along its advances, so it is drawn whole, or in text mode left
        // out whole when it misses the range.
        if (run->isSideways || !run->glyphAdvances) {
            if (!byText_ || Meets(description)) target_->DrawGlyphRun(D2D1::Point2F(x, y), run, brush_, mode);
            return S_OK;
        }
        const bool rtl = (run->bidiLevel & 1) != 0;
        // Running sums of the advances, one more entry than there are glyphs: advances 8, 10, 6
        // give edges 0, 8, 18, 24, and glyph i lies between edges i and i + 1.
        edges_.assign(1, 0.0f);
        for (UINT32 i = 0; i < run->glyphCount; ++i) edges_.push_back(edges_.back() + run->glyphAdvances[i]);
        GlyphRange range;
        if (byText_) {
            range = TextGlyphs(run, description);
        } else {
            // Where the span lies along the run's advance; glyphs reach a little past their
            // advance (overhangs, marks), so an em of slack.
            const float slack = run->fontEmSize;
            // Turns the span into distances from x along the reading direction. With span 300 to
            // 500 and em 15, a left-to-right run at x 100 gets 185 to 415; a right-to-left run at
            // x 600 gets 85 to 315, its ends swapped because distance grows leftwards.
            const float from = rtl ? x - right_ - slack : left_ - x - slack;
            const float to = rtl ? x - left_ + slack : right_ - x + slack;
            range = VisibleGlyphRange(edges_, from, to);
        }
        if (range.last <= range.first) return S_OK;
        // A shallow copy: font face, size and direction stay as they were, and the arrays are only
        // pointed further in, so nothing is allocated. The offsets are optional and stay null if
        // they were null.
        DWRITE_GLYPH_RUN part = *run;
        part.glyphCount = UINT32(range.last - range.first);
        part.glyphIndices = run->glyphIndices + range.first;
        part.glyphAdvances = run->glyphAdvances + range.first;
        if (run->glyphOffsets) part.glyphOffsets = run->glyphOffsets + range.first;
        // The kept glyphs must land where the full run would have put them, so the origin moves by
        // the advance of those dropped in front. With edges 0, 8, 18, 24 and first glyph 2 that is
        // 18, to the right or, in a right-to-left run, to the left.
        const float skip = edges_[range.first];
        target_->DrawGlyphRun(D2D1::Point2F(rtl ? x - skip : x + skip, y), &part, brush_, mode);
        return S_OK;
    }
    // y is the baseline and the offset is measured down from it, so the bar's top edge is at y +
    // offset.
    HRESULT STDMETHODCALLTYPE DrawUnderline(void*, FLOAT x, FLOAT y, const DWRITE_UNDERLINE* u, IUnknown*) override {
        target_->FillRectangle(D2D1::RectF(x, y + u->offset, x + u->width, y + u->offset + u->thickness), brush_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawStrikethrough(void*, FLOAT x, FLOAT y, const DWRITE_STRIKETHROUGH* s, IUnknown*) override {
        target_->FillRectangle(D2D1::RectF(x, y + s->offset, x + s->width, y + s->offset + s->thickness), brush_);
        return S_OK;
    }
    // A trimming sign draws itself back through this renderer.
    HRESULT STDMETHODCALLTYPE DrawInlineObject(void* context, FLOAT x, FLOAT y, IDWriteInlineObject* object, WINBOOL sideways,
                                               WINBOOL rtl, IUnknown* effect) override {
        // An inline object such as the trimming sign is no part of the characters asked for, so
        // text mode leaves it out.
        if (byText_) return S_OK;
        return object ? object->Draw(context, this, x, y, sideways, rtl, effect) : S_OK;
    }

private:
    // Half-open overlap test: for range 5 to 8, a run starting at position 8 doesn't meet it. A
    // run without a description can't be placed in the text and counts as meeting.
    bool Meets(const DWRITE_GLYPH_RUN_DESCRIPTION* d) const {
        return !d || (d->textPosition < end_ && d->textPosition + d->stringLength > first_);
    }
    // The glyphs of the run's clusters that begin inside the range; glyphs stay in text order
    // whatever the direction. Without a cluster map the whole run goes when it meets the range.
    GlyphRange TextGlyphs(const DWRITE_GLYPH_RUN* run, const DWRITE_GLYPH_RUN_DESCRIPTION* d) const {
        if (!Meets(d)) return {};
        if (!d || !d->clusterMap || d->stringLength == 0) return {0, run->glyphCount};
        // Both ends become offsets into the run. Meets has already shown an overlap, so from is
        // below stringLength and can index the cluster map.
        const UINT32 from = std::max(first_, d->textPosition) - d->textPosition;
        const UINT32 to = std::min<UINT32>(end_, d->textPosition + d->stringLength) - d->textPosition;
        // With cluster map 0, 1, 1, 2, 3, offsets 2 to 4 give glyphs 1 up to, not including, 3. A
        // ligature split by the start of a range is drawn, one split by its end is not, so two
        // adjoining ranges meeting inside it draw it once, with the later range.
        const std::size_t first = std::min<std::size_t>(d->clusterMap[from], run->glyphCount);
        const std::size_t last = to < d->stringLength ? std::min<std::size_t>(d->clusterMap[to], run->glyphCount)
                                                      : run->glyphCount;
        return {first, std::max(first, last)};
    }

    ID2D1RenderTarget* target_;
    ID2D1Brush* brush_;
    // Read only in span mode; first_ and end_ only in text mode.
    float left_ = 0, right_ = 0;
    bool byText_ = false;
    UINT32 first_ = 0, end_ = 0;
    // A member rather than a local so that its storage is reused from run to run within one draw.
    std::vector<float> edges_;
};

}  // namespace

// Maps the target's left and right borders back through the transform into drawing coordinates.
// Scale 2 with shift 100 on a target 500 wide gives -50 to 200. Under rotation, skew, mirroring or
// zero scale no plain span exists: it returns false and leaves left and right untouched.
bool VisibleAcross(ID2D1RenderTarget* t, float& left, float& right) {
    D2D1_MATRIX_3X2_F m{};
    t->GetTransform(&m);
    if (m._12 != 0 || m._21 != 0 || !(m._11 > 0)) return false;
    const D2D1_SIZE_F size = t->GetSize();
    left = -m._31 / m._11;
    right = (size.width - m._31) / m._11;
    return true;
}

// Draws the layout at origin but passes on only the glyphs near left to right. It sets no clip, so
// glyphs at the ends may stick out past the span. If the walk fails, the whole layout is drawn
// instead.
void DrawLayoutSpan(ID2D1RenderTarget* t, IDWriteTextLayout* layout, D2D1_POINT_2F origin, float left, float right,
                    ID2D1Brush* brush) {
    if (!t || !layout || !brush) return;
    SpanRenderer renderer(t, brush, left, right);
    if (FAILED(layout->Draw(nullptr, &renderer, origin.x, origin.y))) t->DrawTextLayout(origin, layout, brush);
}

// Unlike DrawLayoutSpan there is no fallback on failure, since drawing the whole layout would
// paint text outside the range.
void DrawLayoutRange(ID2D1RenderTarget* t, IDWriteTextLayout* layout, D2D1_POINT_2F origin, unsigned first,
                     unsigned count, ID2D1Brush* brush) {
    if (!t || !layout || !brush || count == 0) return;
    SpanRenderer renderer(t, brush, first, count);
    layout->Draw(nullptr, &renderer, origin.x, origin.y);
}

void DrawLayoutIn(ID2D1RenderTarget* t, IDWriteTextLayout* layout, const D2D1_RECT_F& box, ID2D1Brush* brush) {
    if (!t || !layout || !brush) return;
    // The clip cuts the glyphs that straddle the box edges, while the span spares the target those
    // beyond them. Each push needs its pop before drawing ends.
    t->PushAxisAlignedClip(box, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    DrawLayoutSpan(t, layout, D2D1::Point2F(box.left, box.top), box.left, box.right, brush);
    t->PopAxisAlignedClip();
}

// Builds a new layout on each call; LineLayout is the caching way in. Wrapping and alignment are
// set on the layout, not the format, so other users of the format aren't affected. The height of
// 200 doesn't move the text, as it is aligned to the top.
ComPtr<IDWriteTextLayout> IslandRenderer::MakeLineLayout(const std::wstring& text, IDWriteTextFormat* format,
                                                         float maxWidth, DWRITE_TEXT_METRICS* metrics, bool trimmed) {
    if (!format || !dwrite_) return nullptr;
    ComPtr<IDWriteTextLayout> layout;
    if (FAILED(dwrite_->CreateTextLayout(text.c_str(), UINT32(text.size()), format, std::max(maxWidth, 1.0f), 200,
                                         layout.GetAddressOf()))) {
        return nullptr;
    }
    layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
    layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    if (trimmed) {
        ComPtr<IDWriteInlineObject> sign;
        // Trimming is optional: without a sign the line is still returned and simply runs on past
        // maxWidth.
        if (SUCCEEDED(dwrite_->CreateEllipsisTrimmingSign(format, sign.GetAddressOf()))) {
            DWRITE_TRIMMING trimming{DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
            layout->SetTrimming(&trimming, sign.Get());
        }
    }
    if (metrics) {
        *metrics = DWRITE_TEXT_METRICS{};
        layout->GetMetrics(metrics);
    }
    return layout;
}

namespace {

// Enough for every text of the busiest page; the least recently drawn goes first.
constexpr size_t kKeptLayouts = 96;

}  // namespace

// Looks through all kept entries for the same inputs and stamps a hit as the latest used. Widths
// must match exactly, so a box whose width changes each frame makes a new layout each frame. The
// pointer holds only until the next KeepLayout, which may overwrite or move the entry.
IslandRenderer::KeptLayout* IslandRenderer::FindKeptLayout(const KeptLayout& key) {
    for (KeptLayout& e : kept_) {
        // The cheap fields come first, so the text is compared only when all else matches. The
        // format is matched by address, not by its font or size.
        if (e.format.Get() == key.format.Get() && e.kind == key.kind && e.width == key.width && e.height == key.height &&
            e.textAlignment == key.textAlignment && e.paragraphAlignment == key.paragraphAlignment &&
            e.wrapping == key.wrapping && e.text == key.text) {
            e.used = ++keptClock_;
            return &e;
        }
    }
    return nullptr;
}

// Takes over the entry; the caller must go on with the returned reference, as its own copy has
// been moved from.
IslandRenderer::KeptLayout& IslandRenderer::KeepLayout(KeptLayout&& entry) {
    ++layoutsMade_;
    entry.used = ++keptClock_;
    if (kept_.size() < kKeptLayouts) {
        kept_.push_back(std::move(entry));
        return kept_.back();
    }
    // Each hit or insertion takes a new clock value, so the smallest stamp belongs to the entry
    // unused for longest.
    auto oldest = std::min_element(kept_.begin(), kept_.end(),
                                   [](const KeptLayout& a, const KeptLayout& b) { return a.used < b.used; });
    *oldest = std::move(entry);
    return *oldest;
}

// Lays text out in a box using the format's own wrapping and alignment. The returned layout is
// shared with the cache, so changing it would change later draws of the same text. A failed
// creation isn't kept and is tried again on the next call.
ComPtr<IDWriteTextLayout> IslandRenderer::BoxLayout(const std::wstring& text, IDWriteTextFormat* format, float width,
                                                    float height, DWRITE_TEXT_METRICS* metrics) {
    if (metrics) *metrics = DWRITE_TEXT_METRICS{};
    if (!format || !dwrite_) return nullptr;
    KeptLayout key;
    key.text = text;
    key.format = format;
    // DirectWrite refuses negative sizes, so an inverted box becomes an empty one, and is looked
    // up as such.
    key.width = std::max(width, 0.0f);
    key.height = std::max(height, 0.0f);
    // These settings can be changed on a format after a layout was made from it, so they belong to
    // the key; the address alone would return a layout with the old alignment.
    key.textAlignment = int(format->GetTextAlignment());
    key.paragraphAlignment = int(format->GetParagraphAlignment());
    key.wrapping = int(format->GetWordWrapping());
    KeptLayout* hit = FindKeptLayout(key);
    if (!hit) {
        if (FAILED(dwrite_->CreateTextLayout(text.c_str(), UINT32(text.size()), format, key.width, key.height,
                                             key.layout.GetAddressOf()))) {
            return nullptr;
        }
        key.layout->GetMetrics(&key.metrics);
        hit = &KeepLayout(std::move(key));
    }
    if (metrics) *metrics = hit->metrics;
    return hit->layout;
}

ComPtr<IDWriteTextLayout> IslandRenderer::LineLayout(const std::wstring& text, IDWriteTextFormat* format, float maxWidth,
                                                     DWRITE_TEXT_METRICS* metrics, bool trimmed) {
    if (metrics) *metrics = DWRITE_TEXT_METRICS{};
    if (!format || !dwrite_) return nullptr;
    KeptLayout key;
    key.text = text;
    key.format = format;
    key.width = maxWidth;
    // Keeps trimmed and untrimmed layouts of the same line apart. Alignment and wrapping stay out
    // of the key here because MakeLineLayout sets them itself.
    key.kind = trimmed ? 2 : 1;
    KeptLayout* hit = FindKeptLayout(key);
    if (!hit) {
        key.layout = MakeLineLayout(text, format, maxWidth, &key.metrics, trimmed);
        if (!key.layout) return nullptr;
        hit = &KeepLayout(std::move(key));
    }
    if (metrics) *metrics = hit->metrics;
    return hit->layout;
}

void IslandRenderer::DrawTextBox(const std::wstring& text, IDWriteTextFormat* format, const D2D1_RECT_F& rect,
                                 ID2D1Brush* brush, bool clip) {
    ID2D1RenderTarget* t = Target();
    if (!t || !brush || text.empty()) return;
    DWRITE_TEXT_METRICS m{};
    ComPtr<IDWriteTextLayout> layout = BoxLayout(text, format, rect.right - rect.left, rect.bottom - rect.top, &m);
    if (!layout) return;
    const D2D1_POINT_2F origin = D2D1::Point2F(rect.left, rect.top);
    // A line that runs on past what can show (the box when clipped, else the target) draws only
    // the glyphs that meet it: Direct2D would draw every glyph of a one-line text far too long
    // to read, each frame.
    float left = 0, right = 0;
    const bool across = VisibleAcross(t, left, right);
    if (clip) {
        // The span is where the box and the target overlap; if the transform gives no span, the
        // box alone bounds it.
        left = across ? std::max(left, rect.left) : rect.left;
        right = across ? std::min(right, rect.right) : rect.right;
    }
    const float from = origin.x + m.left, to = from + m.widthIncludingTrailingWhitespace;
    // With neither a clip nor a known target span there is nothing to cut against, and text that
    // fits whole gains nothing from cutting; both go straight to Direct2D.
    if ((!clip && !across) || (from >= left && to <= right)) {
        t->DrawTextLayout(origin, layout.Get(), brush, clip ? D2D1_DRAW_TEXT_OPTIONS_CLIP : D2D1_DRAW_TEXT_OPTIONS_NONE);
        return;
    }
    if (clip) t->PushAxisAlignedClip(rect, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    DrawLayoutSpan(t, layout.Get(), origin, left, right, brush);
    if (clip) t->PopAxisAlignedClip();
}

// Makes the lyrics format anew only when the clamped scale or the family changes. Call it before
// GetLyricLineLayout, which uses whatever format is current.
void IslandRenderer::EnsureLyricsFormat(const IslandSettings& settings) {
    const float s = std::clamp(settings.textScale, 0.7f, 1.6f);
    if (lyricsFormatTried_ && lyricsFormat_ && std::fabs(s - lyricsScale_) < 0.001f && settings.fontFamily == lyricsFamily_) {
        return;
    }
    if (lyricsFormatTried_ && !lyricsFormat_ && std::fabs(s - lyricsScale_) < 0.001f &&
        settings.fontFamily == lyricsFamily_) {
        return;  // made and failed for these settings
    }
    lyricsFormat_.Reset();
    // The kept lines were laid out with the old format and would show the old font and size.
    lyricLayouts_.clear();
    // Set before the attempt, so a failure is remembered too and isn't repeated on each call with
    // the same settings.
    lyricsFormatTried_ = true;
    lyricsScale_ = s;
    lyricsFamily_ = settings.fontFamily;
    if (!dwrite_) return;
    const std::wstring family = settings.fontFamily.empty() ? L"Segoe UI Variable Display" : settings.fontFamily;
    // Tries the chosen family first, then Segoe UI. The size is 15 times the scale, so from 10.5
    // at 0.7 to 24 at 1.6.
    for (const std::wstring& f : {ResolveFamily(family), ResolveFamily(L"Segoe UI")}) {
        if (SUCCEEDED(dwrite_->CreateTextFormat(f.c_str(), nullptr, DWRITE_FONT_WEIGHT_BOLD, DWRITE_FONT_STYLE_NORMAL,
                                                DWRITE_FONT_STRETCH_NORMAL, 15 * s, L"", lyricsFormat_.GetAddressOf()))) {
            break;
        }
        lyricsFormat_.Reset();
    }
    if (lyricsFormat_) {
        // MakeLyricLineEntry sets no wrapping of its own; its layouts take this from the format,
        // and without it a long line would break.
        lyricsFormat_->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
        lyricsFormat_->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
    }
}

// Entries are found by index alone and the text isn't compared, so lyricLayouts_ must be emptied
// whenever the lines change.
const LyricLineEntry& IslandRenderer::GetLyricLineLayout(const std::vector<LyricsLine>* lines, int index) {
    if (auto it = lyricLayouts_.find(index); it != lyricLayouts_.end()) return it->second;
    // Emptied before the new entry goes in, so the reference returned below is valid. One from an
    // earlier call may not survive this, so don't hold it across calls.
    if (lyricLayouts_.size() > 16) lyricLayouts_.clear();
    std::wstring text;
    if (lines && index >= 0 && size_t(index) < lines->size()) text = (*lines)[size_t(index)].text;
    // A null list, an index out of range and an empty line all end up here and show a single note
    // sign.
    if (text.empty()) text = L"\u266A";
    LyricLineEntry& entry = lyricLayouts_[index];
    MakeLyricLineEntry(entry, text, lyricsFormat_.Get());
    return entry;
}

void IslandRenderer::MakeLyricLineEntry(LyricLineEntry& entry, const std::wstring& text, IDWriteTextFormat* format) {
    // The layout is built from this cut copy, so text positions in it count along entry.text, not
    // along the text passed in.
    entry.text = CutForLine(text);
    entry.layout.Reset();
    // On any failure the entry keeps a null layout and zero size, which callers must allow for.
    entry.width = entry.height = 0;
    if (!format || !dwrite_) return;
    if (FAILED(dwrite_->CreateTextLayout(entry.text.c_str(), UINT32(entry.text.size()), format, 4096, 40,
                                         entry.layout.GetAddressOf()))) {
        entry.layout.Reset();
        return;
    }
    entry.layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
    entry.layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    DWRITE_TEXT_METRICS m{};
    if (SUCCEEDED(entry.layout->GetMetrics(&m))) {
        // Trailing spaces count towards the width, which the plain width metric would leave out.
        entry.width = m.widthIncludingTrailingWhitespace;
        entry.height = m.height;
    }
}

// x and y are the dot's centre. The brush is made on each call, so the dot follows the palette's
// present bloomColor; if that fails, no dot is drawn.
void IslandRenderer::DrawProgressTipDot(float x, float y) {
    ID2D1RenderTarget* t = Target();
    if (!t) return;
    ComPtr<ID2D1SolidColorBrush> brush;
    const IslandColor c = palette.bloomColor;
    if (FAILED(t->CreateSolidColorBrush(D2D1::ColorF(c.r, c.g, c.b, 0.9f), brush.GetAddressOf()))) return;
    t->FillEllipse(D2D1::Ellipse(D2D1::Point2F(x, y), 1.7f, 1.7f), brush.Get());
}
