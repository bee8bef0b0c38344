// Single-line text layouts, the lyrics format and the cache of laid-out lyrics lines, and the
// accent dot at the tip of a progress bar.
#include <algorithm>
#include <cmath>

#include "state/live_state.h"
#include "render/island_renderer.h"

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
    lyricLayouts_.clear();
    lyricsFormatTried_ = true;
    lyricsScale_ = s;
    lyricsFamily_ = settings.fontFamily;
    if (!dwrite_) return;
    const std::wstring family = settings.fontFamily.empty() ? L"Segoe UI Variable Display" : settings.fontFamily;
    for (const std::wstring& f : {ResolveFamily(family), ResolveFamily(L"Segoe UI")}) {
        if (SUCCEEDED(dwrite_->CreateTextFormat(f.c_str(), nullptr, DWRITE_FONT_WEIGHT_BOLD, DWRITE_FONT_STYLE_NORMAL,
                                                DWRITE_FONT_STRETCH_NORMAL, 15 * s, L"", lyricsFormat_.GetAddressOf()))) {
            break;
        }
        lyricsFormat_.Reset();
    }
    if (lyricsFormat_) {
        lyricsFormat_->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
        lyricsFormat_->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
    }
}

const LyricLineEntry& IslandRenderer::GetLyricLineLayout(const std::vector<LyricsLine>* lines, int index) {
    if (auto it = lyricLayouts_.find(index); it != lyricLayouts_.end()) return it->second;
    if (lyricLayouts_.size() > 16) lyricLayouts_.clear();
    std::wstring text;
    if (lines && index >= 0 && size_t(index) < lines->size()) text = (*lines)[size_t(index)].text;
    if (text.empty()) text = L"\u266A";
    LyricLineEntry& entry = lyricLayouts_[index];
    MakeLyricLineEntry(entry, text, lyricsFormat_.Get());
    return entry;
}

void IslandRenderer::MakeLyricLineEntry(LyricLineEntry& entry, const std::wstring& text, IDWriteTextFormat* format) {
    entry.text = text;
    entry.layout.Reset();
    entry.width = entry.height = 0;
    if (!format || !dwrite_) return;
    if (FAILED(dwrite_->CreateTextLayout(text.c_str(), UINT32(text.size()), format, 4096, 40, entry.layout.GetAddressOf()))) {
        entry.layout.Reset();
        return;
    }
    entry.layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
    entry.layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    DWRITE_TEXT_METRICS m{};
    if (SUCCEEDED(entry.layout->GetMetrics(&m))) {
        entry.width = m.widthIncludingTrailingWhitespace;
        entry.height = m.height;
    }
}

void IslandRenderer::DrawProgressTipDot(float x, float y) {
    ID2D1RenderTarget* t = Target();
    if (!t) return;
    ComPtr<ID2D1SolidColorBrush> brush;
    const IslandColor c = palette.bloomColor;
    if (FAILED(t->CreateSolidColorBrush(D2D1::ColorF(c.r, c.g, c.b, 0.9f), brush.GetAddressOf()))) return;
    t->FillEllipse(D2D1::Ellipse(D2D1::Point2F(x, y), 1.7f, 1.7f), brush.Get());
}
