/*
 * Turns raw readings into percentages, rates and banner decisions; the caller does the reading,
 * locking and timing. Battery and brightness keep a baseline between calls, so a first sample
 * fills it and raises nothing. The processor and frame-rate rules compare two samples; where they
 * or the disk rule return false, the output argument stays untouched.
 */
#include "loop/ui_polls.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

bool ApplyBatterySample(BatteryActivity& b, BatteryBaseline& base, const PowerReading& r, double now) {
    if (!base.taken) {
        base.taken = true;
        b.onAc = r.onAc;
        b.percent = r.percent;
        return false;
    }
    bool lowBanner = false;
    // The stored percent is still the previous sample here: on battery, 21 to 20 raises the low
    // banner and a second reading of 20 does not.
    if (!r.onAc && r.percent < b.percent && (r.percent == 20 || r.percent == 10)) {
        lowBanner = true;
    } else {
        b.low = !r.onAc && r.percent < 21;
        b.secondsRemaining = r.secondsRemaining;
        // With the power source unchanged the sample is taken in silently; a charger plugged in or
        // out goes on to the banner below.
        if (r.onAc == b.onAc) {
            b.percent = r.percent;
            return false;
        }
    }
    b.low = lowBanner ? r.percent < 21 : b.low;
    b.secondsRemaining = r.secondsRemaining;
    b.active = true;
    b.onAc = r.onAc;
    b.percent = r.percent;
    b.endTime = now + 4.0;
    return true;
}

int BrightnessLevel(bool onAc, std::uint8_t policy, std::uint8_t ac, std::uint8_t dc) {
    int level;
    if (onAc) {
        level = (policy & 3) == 2 ? dc : ac;
    } else {
        // On battery the second policy bit is tested last and wins: policy 1 gives ac, while 0, 2
        // and 3 give dc.
        level = dc;
        if (policy & 1) level = ac;
        if (policy & 2) level = dc;
    }
    return std::min(level, 100);
}

bool ApplyBrightnessSample(BrightnessActivity& a, BrightnessBaseline& base, int level, bool onAc, bool moduleOn,
                           double now) {
    bool banner = false;
    if (base.known && level != base.level && onAc == base.onAc && moduleOn) {
        a.active = true;
        a.level = level;
        a.endTime = now + 1.8;
        banner = true;
    }
    // The baseline moves on even without a banner, so a level change that came with a charger
    // change is not announced by the next sample.
    base.onAc = onAc;
    base.level = level;
    base.known = true;
    return banner;
}

bool ProcessorPercent(const ProcessorTimes& p, const ProcessorTimes& c, int& percent) {
    // With kernel +80, user +20 and idle +60 the total is 100, busy is 40 and the result is 40.
    const std::uint64_t total = (c.kernel - p.kernel) + (c.user - p.user);
    if (total == 0) return false;
    const long double busy = (long double)total - (long double)(c.idle - p.idle);
    percent = int(std::clamp<long double>(busy * 100 / total, 0, 100));
    return true;
}

bool DiskFreePercent(std::uint64_t freeBytes, std::uint64_t total, int& percent) {
    if (total == 0) return false;
    // 128 bits keep the multiplication by 100 from overflowing.
    const unsigned __int128 v = (unsigned __int128)freeBytes * 100 / total;
    percent = int(std::min<unsigned __int128>(v, 100));
    return true;
}

bool FrameRateBetween(std::uint64_t pf, std::uint64_t pt, std::uint64_t f, std::uint64_t t, int& rate) {
    if (f < pf || t <= pt) return false;
    const double seconds = double(t - pt) / 1000.0;
    rate = int(std::clamp(std::round(double(f - pf) / seconds), 0.0, 1000.0));
    return true;
}

int GpuLoad(const std::vector<CounterValue>& engines) {
    double sum = 0;
    for (const CounterValue& e : engines) {
        if (e.instance.find(L"engtype_3D") != std::wstring::npos) sum += e.value;
    }
    return std::clamp(int(sum), 0, 100);
}

double SumNetworkValues(const std::vector<CounterValue>& interfaces) {
    double sum = 0;
    for (const CounterValue& e : interfaces) {
        if (e.instance.find(L"Loopback") == std::wstring::npos) sum += e.value;
    }
    return sum;
}

namespace {
bool Ignored(const std::wstring& cls) {
    static const wchar_t* const names[] = {L"Windows.UI.Core.CoreWindow", L"Xaml_WindowedPopupClass", L"Shell_TrayWnd",
                                           L"Shell_SecondaryTrayWnd", L"TopLevelWindowForOverflowXamlIsland",
                                           L"MultitaskingViewFrame", L"ForegroundStaging", L"#32768",
                                           L"tooltips_class32", L"NarratorHelperWindow"};
    for (const wchar_t* n : names) {
        if (_wcsicmp(cls.c_str(), n) == 0) return true;
    }
    return false;
}
}  // namespace

bool IslandCovered(const PixelRect& r, const std::vector<WindowAbove>& above) {
    const long long area = std::max<long long>((long long)(r.right - r.left) * (r.bottom - r.top), 1);
    // A 400 x 100 island gives 5000 pixels; small ones get the floor of 256. One window must reach
    // this alone: overlaps are not added up.
    const long long threshold = std::max<long long>(area / 8, 256);
    for (const WindowAbove& w : above) {
        if (w.self) continue;
        // Topmost windows stay above the others, so the first ordinary window ends the search.
        if (!w.topmost) return false;
        if (!w.visible || w.minimised || !w.readable || Ignored(w.className)) continue;
        const long long iw = std::min(r.right, w.right) - std::max(r.left, w.left);
        const long long ih = std::min(r.bottom, w.bottom) - std::max(r.top, w.top);
        if (iw > 0 && ih > 0 && iw * ih >= threshold) return true;
    }
    return false;
}

bool IslandCalm(double wx, double wv, double wt, double hx, double hv, double ht, double lastPage, double now) {
    const bool springs = std::fabs(wx - wt) <= 0.5 && std::fabs(wv) <= 0.5 && std::fabs(hx - ht) <= 0.5 && std::fabs(hv) <= 0.5;
    return springs && !(lastPage >= 0 && now - lastPage < 0.25);
}
