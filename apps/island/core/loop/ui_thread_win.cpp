// The UI thread: the island window, its renderer and the render loop. DwmFlush paces frames
// only where it really waits for the compositor (under Wine it returns at once); otherwise
// painted frames wait on a deadline grid, spinning out the last half millisecond only for
// animations faster than 10 ms a frame.
#include <windows.h>
#include <dwmapi.h>
#include <mmsystem.h>

#include <chrono>
#include <cmath>
#include <iterator>

#include "state/activity_choice.h"
#include "state/frame_state.h"
#include "loop/island_backdrop.h"
#include "loop/island_files.h"
#include "loop/island_foreground.h"
#include "loop/island_geometry.h"
#include "island_names.h"
#include "render/island_renderer.h"
#include "state/island_shared.h"
#include "input/hotkeys.h"
#include "input/island_wndproc.h"
#include "state/live_state.h"
#include "state/lookup_input.h"
#include "views/pill_frame.h"
#include "state/pill_texts.h"
#include "loop/render_pacing.h"
#include "settings/settings_load.h"
#include "testing/test_live_state.h"
#include "testing/test_scene.h"
#include "state/tray_load.h"
#include "loop/ui_polls_win.h"

namespace {

int MonitorRefreshRate(HWND window) {
    MONITORINFOEXW mi{};
    mi.cbSize = sizeof mi;
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &mi) &&
        EnumDisplaySettingsW(mi.szDevice, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayFrequency >= 2) {
        return int(mode.dmDisplayFrequency);
    }
    HDC screen = GetDC(nullptr);
    int hz = screen ? GetDeviceCaps(screen, VREFRESH) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return hz;
}

// The pill as presented, in layout units about its centre, for mapping the pointer. The views
// publish their own geometry once they draw the expanded pages; until then the presented
// rectangle stands for it, with no lyrics blend.
PillGeometryValue PresentedGeometry;
void PublishPresentedGeometry(float left, float top, float width, float height, float scale) {
    const float s = scale > 0.05f ? scale : 1.0f;
    const float cx = left + width / 2, cy = top + height / 2;
    PresentedGeometry = {cx - width / (2 * s), cy - height / (2 * s), cx + width / (2 * s), cy + height / (2 * s), s,
                         GetTickCount64()};
    PublishPillGeometry(PresentedGeometry);
    LyricsModeProgress = 0.0f;
}
void RefreshPresentedGeometry() {
    if (PresentedGeometry.tick == 0) return;
    PresentedGeometry.tick = GetTickCount64();
    PublishPillGeometry(PresentedGeometry);
}

// DwmFlush counts as a frame clock only when it really blocks.
bool DwmFlushPaces() {
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < 3; ++i) {
        auto start = Clock::now();
        if (FAILED(DwmFlush())) return false;
        if (Clock::now() - start < std::chrono::microseconds(1000)) return false;
    }
    return true;
}

void AllowRegisteredMessages(HWND window) {
    using FilterExFn = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
    using FilterFn = BOOL(WINAPI*)(UINT, DWORD);
    static HMODULE user32 = GetModuleHandleW(L"user32.dll");
    static FilterExFn filterEx = user32 ? reinterpret_cast<FilterExFn>(reinterpret_cast<void*>(
                                              GetProcAddress(user32, "ChangeWindowMessageFilterEx")))
                                        : nullptr;
    static FilterFn filter = (!filterEx && user32) ? reinterpret_cast<FilterFn>(reinterpret_cast<void*>(
                                                         GetProcAddress(user32, "ChangeWindowMessageFilter")))
                                                   : nullptr;
    for (UINT id : {ShellHookMessageId(), TaskbarCreatedMessageId()}) {
        if (!id) continue;
        if (filterEx) filterEx(window, id, 1, nullptr);
        else if (filter) filter(id, 1);
    }
}

class RenderLoop {
public:
    RenderLoop(HWND window, IslandRenderer& renderer, IslandBackdrops& backdrops)
        : window_(window), renderer_(renderer), backdrops_(backdrops) {}

    void Run();
    ~RenderLoop() {
        if (timerRaised_) timeEndPeriod(1);
    }

private:
    using Clock = std::chrono::steady_clock;
    bool Pass();
    void LowerTimer() {
        if (timerRaised_) { timeEndPeriod(1); timerRaised_ = false; }
    }
    void WaitStop(DWORD ms, bool wakeOnInput) { Wait(ms, wakeOnInput); }
    void HideWindow() {
        ShowWindow(window_, SW_HIDE);
        backdrops_.Hide();
        SpectrumWanted = false;
        LowerTimer();
    }
    HWND window_;
    IslandRenderer& renderer_;
    IslandBackdrops& backdrops_;
    IslandSprings springs_;
    FrameMemory memory_;
    bool springsInit_ = false;
    Clock::time_point lastFrameStart_ = Clock::now();
    Clock::time_point deadline_ = Clock::now();
    bool timerRaised_ = false;
    double lastLively_ = -1;
    int refreshHz_ = 0;
    double refreshReadAt_ = -1e9;
    bool dwmPaces_ = false, dwmTested_ = false;
    ContentSignature lastSignature_;
    IslandRectI lastDirty_;
    bool hiddenByManual_ = false, hiddenByAuto_ = false, hiddenForFullscreen_ = false;
    bool lastAutoHidden_ = false;
    bool lastHover_ = false, lastPinned_ = false, lastCtrlHover_ = false;
    double lastProgressPoll_ = -1e9, lastFullscreenPoll_ = -1e9;
    unsigned long long stateFileSeen_ = ~0ull;  // the state file as last read for the progress
    bool zOrderPending_ = false;
    CaretRefresh caret_;
    double lastZOrder_ = -1e9;
    FrameSnapshot snapshot_;
    UiPolls polls_;
    FrameInputs inputs_;
    ContentSignature signature_;
    // What the previous wait saw: a wait that ran out found neither the stop event nor a
    // message, so the next pass need not ask for either (each ask is a server call).
    bool waitTimedOut_ = false;
    // The window's click-through state as last read or set (-1 before the first pass).
    int clickThroughKnown_ = -1;
    CursorPoll cursorPoll_;
    RestingPasses rest_;
    // What other threads may have changed, as a resting pass compares it.
    static RestWatch Watch() {
        RestWatch w;
        w.liveSeen = LiveStateMutex.Releases();
        w.settingsSeen = SettingsMutex.Releases();
        if (RepaintFlag) w.flags |= RestWatch::kRepaint;
        if (AudioDeviceChanged) w.flags |= RestWatch::kAudioDeviceChanged;
        const bool flags[] = {AutoHiddenFlag, ManuallyHiddenFlag, PinnedExpandedFlag,    ExpandedByClick,
                              TrayDragActive, PagesAnimating,     GameOverlayPinnedFlag, TextEntryActive,
                              FullscreenSuppressed, ShownOverFullscreen};
        for (size_t i = 0; i < std::size(flags); ++i) {
            w.flags |= std::uint32_t(flags[i]) << (RestWatch::kFirstOtherFlag + i);
        }
        w.visibleUntil = VisibleUntil;
        w.pillOpacityOverride = PillOpacityOverrideValue;
        w.refreshOverride = RefreshRateOverrideHz;
        return w;
    }
    bool stampKnown_ = false;
    DWORD inputStamp_ = 0;
    POINT cursor_{};
    IslandSettings settings_;
    std::uint64_t settingsSeen_ = 0;
    // The live state as last copied, and the lock's release count then (none before the first).
    bool liveCopied_ = false;
    std::uint64_t liveSeen_ = 0;
    std::vector<ActivityKind> kinds_;
    // The local time, read again once the UTC second has moved on.
    SYSTEMTIME localTime_{};
    unsigned long long localSecond_ = ~0ull;
    // The clock's text and the pill widths measured from it, made again only when they change.
    std::wstring clockText_;
    long long clockKey_ = -1;
    struct MeasureKey {
        std::wstring clock;
        bool weatherValid = false, weatherFresh = false, mic = false, cam = false;
        int weatherCode = 0;
        float temperature = 0;
        bool operator==(const MeasureKey&) const = default;
    } measureKey_;
    bool measured_ = false;
    float idlePillWidth_ = 72, mediaClockSlot_ = 0;
    const SYSTEMTIME& LocalTimeNow();
    void RefreshClock(const SYSTEMTIME& t, const IslandSettings& s, bool settingsChanged);
    void RefreshMeasures(const IslandSettings& s, double now, bool settingsChanged);
    DWORD Wait(DWORD ms, bool wakeOnInput) {
        WaitBegins();
        const DWORD r = wakeOnInput ? MsgWaitForMultipleObjects(1, &StopEvent, FALSE, ms, QS_ALLINPUT)
                                    : WaitForSingleObject(StopEvent, ms);
        WaitEnded();
        waitTimedOut_ = wakeOnInput && r == WAIT_TIMEOUT;
        LoopWakeCount.fetch_add(1, std::memory_order_relaxed);
        return r;
    }
    // The time between waits is the loop's own work, summed for the benchmark. The clock read
    // as a wait ends also starts the next pass (each read is a system call under Wine).
    Clock::time_point wokeAt_ = Clock::now();
    bool justWoke_ = false;
    void WaitBegins() {
        LoopBusyNs.fetch_add(std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - wokeAt_).count()),
                             std::memory_order_relaxed);
    }
    void WaitEnded() {
        wokeAt_ = Clock::now();
        justWoke_ = true;
    }
};

const SYSTEMTIME& RenderLoop::LocalTimeNow() {
    FILETIME utc;
    GetSystemTimeAsFileTime(&utc);
    const unsigned long long second = ((unsigned long long)utc.dwHighDateTime << 32 | utc.dwLowDateTime) / 10000000ull;
    if (second != localSecond_) {
        localSecond_ = second;
        GetLocalTime(&localTime_);
    }
    return localTime_;
}

void RenderLoop::RefreshClock(const SYSTEMTIME& t, const IslandSettings& s, bool settingsChanged) {
    const long long key = ((t.wHour * 60LL + t.wMinute) * 60 + (s.showSeconds ? t.wSecond : 0)) * 8 +
                          (s.clockFollowsSystem ? 4 : 0) + (s.clock24h ? 2 : 0) + (s.showSeconds ? 1 : 0);
    if (key == clockKey_ && !settingsChanged) return;
    clockKey_ = key;
    clockText_ = FormatClockTime(t, s.clockFollowsSystem, s.clock24h, s.showSeconds);
}

void RenderLoop::RefreshMeasures(const IslandSettings& s, double now, bool settingsChanged) {
    const WeatherInfo& w = snapshot_.weather;
    const bool fresh = w.valid && now - w.fetchedAt < 3600;
    const bool same = measured_ && !settingsChanged && measureKey_.clock == clockText_ &&
                      measureKey_.weatherValid == w.valid && measureKey_.weatherFresh == fresh &&
                      measureKey_.weatherCode == w.weatherCode && measureKey_.temperature == w.temperature &&
                      measureKey_.mic == snapshot_.system.microphoneInUse && measureKey_.cam == snapshot_.system.cameraInUse;
    if (same) return;
    measureKey_.clock = clockText_;
    measureKey_.weatherValid = w.valid;
    measureKey_.weatherFresh = fresh;
    measureKey_.weatherCode = w.weatherCode;
    measureKey_.temperature = w.temperature;
    measureKey_.mic = snapshot_.system.microphoneInUse;
    measureKey_.cam = snapshot_.system.cameraInUse;
    measured_ = true;
    idlePillWidth_ = MeasureIdlePill(renderer_, clockText_, snapshot_, s, now).pillWidth;
    mediaClockSlot_ = MeasureMediaPillClock(renderer_, clockText_, s).clockSlotWidth;
}

void RenderLoop::Run() {
    while (Pass()) {
    }
    // The tear-down's first steps, before the backdrops, the renderer and the window go: the
    // timer resolution, then the audio watch, which a later watch would start afresh.
    LowerTimer();
    polls_.ReleaseAudioWatch();
    AudioDeviceChanged = true;
}

bool RenderLoop::Pass() {
    const bool quiet = waitTimedOut_;
    waitTimedOut_ = false;
    if (!quiet && WaitForSingleObject(StopEvent, 0) == WAIT_OBJECT_0) return false;
    const Clock::time_point passStart = justWoke_ ? wokeAt_ : Clock::now();
    justWoke_ = false;
    // A resting island whose wait timed out and which nothing changed only waits again.
    if (quiet && rest_.MayRest(Watch(), cursorPoll_.StampWouldBeDue(lastHover_, SecondsAt(passStart)))) {
        lastFrameStart_ = passStart;
        WaitStop(DWORD(rest_.waitMs), true);
        deadline_ = wokeAt_;
        return true;
    }
    rest_.FullPassBegins();
    bool dispatched = false;
    // 2. Messages; the show request restarts the bounce here, not in the window procedure.
    MSG msg;
    while (!quiet && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_ISLAND_SHOW) {
            springs_.RestartShow();
            memory_.lastShowTime = SecondsSinceStart();
            RepaintFlag = true;
            dispatched = true;
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        dispatched = true;
    }
    // 3. The default output is followed while hidden too: a volume change on a new device
    // brings the island back.
    polls_.WatchAudio();
    // 4. Manual hiding.
    if (ManuallyHiddenFlag) {
        AutoHiddenFlag = false;
        if (!hiddenByManual_) {
            HideWindow();
            hiddenByManual_ = true;
        }
        LowerTimer();
        WaitStop(INFINITE, true);
        return true;
    }
    // 5. The mouse hook installs or removes its hook with the hidden state.
    if (AutoHiddenFlag != lastAutoHidden_) {
        lastAutoHidden_ = AutoHiddenFlag;
        if (DWORD id = MouseHookThreadId.load()) PostThreadMessageW(id, WM_NULL, 0, 0);
    }
    // 6. Hidden waits.
    if (AutoHiddenFlag) {
        IslandSettings s = GetSettingsSnapshot();
        if (s.autoHideIdleSeconds != 0 || hiddenForFullscreen_) {
            LowerTimer();
            if (!hiddenForFullscreen_) {
                WaitStop(INFINITE, true);
            } else {
                WaitStop(1500, true);
                if (s.autoHideFullscreen) {
                    FullscreenSuppressed = IsForegroundFullscreen(window_);
                    if (!FullscreenSuppressed) {
                        ShownOverFullscreen = false;
                        AutoHiddenFlag = false;
                    } else if (ShownOverFullscreen) {
                        AutoHiddenFlag = false;
                    }
                } else {
                    FullscreenSuppressed = ShownOverFullscreen = false;
                    AutoHiddenFlag = false;
                }
            }
            deadline_ = lastFrameStart_ = Clock::now();
            return true;
        }
        AutoHiddenFlag = false;
    }
    // 7. Shown again.
    bool justShown = false;
    if (hiddenByManual_ || hiddenByAuto_) {
        hiddenByManual_ = hiddenByAuto_ = false;
        ShowWindow(window_, SW_SHOWNOACTIVATE);
        memory_.lastShowTime = SecondsSinceStart();
        justShown = true;
        RepaintFlag = true;
        deadline_ = lastFrameStart_ = Clock::now();
    }
    // A pass that handled nothing reads the clock once, as its wait ended.
    const double now = dispatched || justShown ? SecondsSinceStart() : SecondsAt(passStart);
    ApplyTestSceneIfChanged(now);
    // The flag is taken before the settings are copied: a load published after this copy sets
    // it again for the next pass, so every published load gets drawn.
    const bool repaintWanted = RepaintFlag.exchange(false);
    RefreshSettingsSnapshot(settings_, settingsSeen_);
    const IslandSettings& settings = settings_;
    if (!springsInit_) {
        springs_.Init(settings.scale, settings.autoHideIdleSeconds == -1);
        springsInit_ = true;
    }
    // 9. The progress value outside tools set.
    // Looking at the file's time is cheap; reading it only follows a write.
    const bool progressDue = now - lastProgressPoll_ >= 0.25;
    if (progressDue) lastProgressPoll_ = now;
    const unsigned long long stateStamp = progressDue ? StateFileStamp() : stateFileSeen_;
    if (stateStamp != stateFileSeen_) {
        stateFileSeen_ = stateStamp;
        const int percent = ReadStateInt(L"ProgressPercent", -1);
        std::lock_guard guard(LiveStateMutex);
        ProgressActivity& p = SharedLiveState().progress;
        const bool active = percent >= 0 && percent <= 100;
        if (p.active != active || (active && p.percent != percent)) {
            p.active = active;
            p.percent = active ? percent : 0;
            RepaintFlag = true;
        }
    }
    // 10. Frame step.
    bool timerFinished;
    {
        // Copied again only after someone else held the record; a step that wrote to it lets
        // the next pass copy it.
        LiveStateMutex.lock();
        IslandLiveState& shared = SharedLiveState();
        const bool copy = !liveCopied_ || LiveStateMutex.Releases() != liveSeen_;
        if (!copy) snapshot_.volume.displayedLevel = shared.volume.displayedLevel;
        bool changed = false;
        timerFinished = StepLiveState(shared, snapshot_, now, copy, changed);
        liveCopied_ = true;
        liveSeen_ = LiveStateMutex.Releases();
        if (changed) LiveStateMutex.unlock();
        else LiveStateMutex.UnlockUnchanged();
    }
    if (timerFinished) SurfaceIsland();
    if (TextEntryActive && (!settings.quickLookup || !snapshot_.lookup.active || now >= snapshot_.lookup.endTime)) {
        EndTextEntry(window_);
    }
    CollectActivities(snapshot_, settings, now, kinds_);
    LyricsPageAvailable = settings.media && settings.lyrics && snapshot_.media.active;

    // 11. State machine.
    if (now - lastFullscreenPoll_ >= 0.5) {
        lastFullscreenPoll_ = now;
        const bool was = FullscreenSuppressed;
        FullscreenSuppressed = settings.autoHideFullscreen && IsForegroundFullscreen(window_);
        if (was && !FullscreenSuppressed) ShownOverFullscreen = false;
    }
    // The cursor is asked for only after input (under Wine a resting pointer costs an X round
    // trip and four server calls per ask; the input stamp costs one call).
    if (cursorPoll_.StampDue(lastHover_, now)) {
        LASTINPUTINFO input{sizeof input, 0};
        stampKnown_ = GetLastInputInfo(&input) != FALSE;
        inputStamp_ = input.dwTime;
    }
    if (cursorPoll_.Due(stampKnown_, inputStamp_, now) || justShown) {
        POINT p{};
        cursor_ = GetCursorPos(&p) ? p : POINT{};
    }
    const POINT cursor = cursor_;
    const IslandRectI work = IslandWorkAreaAt(settings.targetMonitor, cursor.x, cursor.y);
    const IslandRectI hoverRect = IslandHoverRect(settings, work, float(springs_.DrawWidth()),
                                                  float(springs_.DrawHeight()), float(springs_.show.x));
    const bool hover = hoverRect.Contains(cursor.x, cursor.y) || TrayDragActive;
    // One reading of the local time serves the clock's text and the repaint decision, so both
    // agree at a minute's turn.
    const SYSTEMTIME lt = LocalTimeNow();
    RefreshClock(lt, settings, repaintWanted);
    RefreshMeasures(settings, now, repaintWanted);
    const std::wstring& clock = clockText_;
    FrameInputs& in = inputs_;
    in.now = now;
    in.kinds.swap(kinds_);
    in.snapshot = &snapshot_;
    in.settings = &settings;
    in.hover = hover;
    in.inWakeRect = IslandWakeRect(settings, work).Contains(cursor.x, cursor.y);
    in.pinned = PinnedExpandedFlag;
    in.expandedByClick = ExpandedByClick;
    in.gameOverlayPinned = GameOverlayPinnedFlag;
    in.visibleUntil = VisibleUntil;
    in.fullscreenSuppressed = FullscreenSuppressed;
    in.shownOverFullscreen = ShownOverFullscreen;
    in.justShown = justShown;
    in.idlePillWidth = idlePillWidth_;
    in.mediaClockSlot = mediaClockSlot_;
    // Key states count only over the pill; away from it they are not asked.
    in.ctrlDown = hover && (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    in.textEntryActive = TextEntryActive;
    in.currentPageIndex = CurrentPageIndex(settings);
    in.lyricsPageAvailable = LyricsPageAvailable;
    in.currentWidth = springs_.width.x;
    in.pillOpacityOverride = PillOpacityOverrideValue;
    // The panel grows to the suggestion rows the lookup view draws.
    in.lookupPanelHeight = 100;
    if (!in.kinds.empty() && in.kinds[0] == ActivityKind::Lookup) {
        in.lookupPanelHeight = renderer_.LookupPanelHeight(
            snapshot_.lookup.phase, snapshot_.lookup.definition, snapshot_.lookup.example, snapshot_.lookup.subtitle,
            settings, int(BuildLookupSuggestions(snapshot_.recentLookups, LookupInput).size()),
            GetLookupQuery(LookupInput).empty());
    }
    in.leftButtonInPill = hover && (GetAsyncKeyState(VK_LBUTTON) & 0x8000);
    FrameDecision d = DecideFrame(in, memory_);
    in.kinds.swap(kinds_);
    if (d.clearExpandedByClick) ExpandedByClick = false;
    if (d.restartShow) springs_.RestartShow();
    SpectrumWanted = d.spectrumWanted;
    springs_.width.target = d.targetWidth;
    springs_.height.target = d.targetHeight;
    // 12. Springs; reduced motion comes from the loaded settings, not from the file.
    const double elapsed = std::chrono::duration<double>(passStart - lastFrameStart_).count();
    if (d.snap || settings.reducedMotion) springs_.Snap();
    springs_.Step(SpringTimeStep(elapsed, settings.animationSpeed), settings.animationStyle, snapshot_.volume.active,
                  snapshot_.volume.level, snapshot_.system.volumeLevel);
    if (settings.reducedMotion) springs_.Snap();
    snapshot_.volume.displayedLevel = float(springs_.volume.x);
    // The system values, each on its own schedule.
    {
        UiPollFrame pf;
        pf.calm = IslandCalm(springs_.width.x, springs_.width.v, springs_.width.target, springs_.height.x,
                             springs_.height.v, springs_.height.target, -1, now);
        pf.visibleWanted = d.visibleWanted;
        pf.hardwarePageOnShow = d.hardwarePageOnShow;
        pf.gameOverlayOnShow = d.gameOverlayOnShow;
        pf.cursor = cursor;
        polls_.Run(window_, settings, pf, now);
    }
    // 14. Click-through. Only this thread changes the style, and whatever else changes it asks
    // for a repaint: the style is read again only then or when the wanted state differs from
    // what this loop last saw or set.
    if (clickThroughKnown_ != int(d.clickThrough) || repaintWanted) {
        const LONG_PTR ex = GetWindowLongPtrW(window_, GWL_EXSTYLE);
        const bool transparent = (ex & WS_EX_TRANSPARENT) != 0;
        if (transparent != d.clickThrough) {
            SetWindowLongPtrW(window_, GWL_EXSTYLE, d.clickThrough ? (ex | WS_EX_TRANSPARENT) : (ex & ~WS_EX_TRANSPARENT));
            SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                         SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
        }
        clickThroughKnown_ = int(d.clickThrough);
    }

    // 13. Repaint decision.
    ContentSignature& sig = signature_;
    sig.thumbnailId = snapshot_.media.thumbnailId;
    sig.iconId = snapshot_.media.iconId;
    sig.mediaTitle = snapshot_.media.title;
    sig.mediaPlaying = snapshot_.media.playing;
    sig.volumeLevel = snapshot_.volume.level;
    sig.volumeMuted = snapshot_.volume.muted;
    sig.brightness = snapshot_.brightness.level;
    sig.batteryPercent = snapshot_.battery.percent;
    sig.batteryAc = snapshot_.battery.onAc;
    sig.progress = snapshot_.progress.percent;
    sig.notificationIconId = snapshot_.notification.icon ? snapshot_.notification.icon->id : 0;
    sig.clipboardIconId = snapshot_.clipboard.sourceIcon ? snapshot_.clipboard.sourceIcon->id : 0;
    sig.cpu = sig.memoryLoad = sig.disk = -1;
    if (d.gameOverlayOnShow || d.hardwarePageOnShow) {
        sig.cpu = snapshot_.system.cpu;
        sig.memoryLoad = snapshot_.system.memoryLoad;
        sig.disk = snapshot_.system.diskFree;
    }
    const bool clockShown = !d.autoHide && ((d.kind == ActivityKind::Idle && d.visibleWanted) ||
                                            (d.kind == ActivityKind::Media && settings.mediaPillClock));
    sig.minute = clockShown ? lt.wHour * 60 + lt.wMinute : -1;
    // A per-second value: the running timer's whole seconds left, else the clock's seconds.
    const bool timerShown = d.visibleWanted && (d.kind == ActivityKind::Timer ||
                                                (d.hasSecondary && d.secondary == ActivityKind::Timer));
    if (timerShown && snapshot_.timer.active && snapshot_.timer.running) {
        sig.second = int(std::ceil(snapshot_.timer.endTime - now));
    } else {
        sig.second = clockShown && settings.showSeconds ? lt.wSecond : -1;
    }
    const bool pinned = in.pinned;
    // Content that moves by itself is repainted every frame (at most 60 a second).
    ContinuousInputs ci;
    ci.kind = d.kind;
    ci.hasSecondary = d.hasSecondary;
    ci.secondary = d.secondary;
    ci.visibleWanted = d.visibleWanted;
    ci.mediaPlaying = snapshot_.media.playing;
    ci.expanded = d.expanded;
    ci.pinned = pinned;
    ci.statusCountdownProgress = settings.statusCountdownProgress;
    const bool continuous = ContinuousContent(ci);
    const bool textEntry = TextEntryActive;
    const bool caretDue = caret_.Due(textEntry, d.kind, now);
    // The page carousel keeps presenting while its spring moves (and a moment after).
    const double pagesAt = PagesAnimatingAt.load();
    const bool pagesMoving = PagesAnimating.load() || (pagesAt >= 0 && now - pagesAt < 0.25);
    bool dirty = springs_.Moving() || pagesMoving || repaintWanted || RepaintFlag || hover != lastHover_ || pinned != lastPinned_ || continuous ||
                 caretDue ||
                 snapshot_.system.microphoneInUse || snapshot_.system.cameraInUse || !(sig == lastSignature_) ||
                 d.ctrlHover != lastCtrlHover_;
    lastHover_ = hover;
    lastPinned_ = pinned;
    lastCtrlHover_ = d.ctrlHover;

    if (dirty) {
        // 14. Paint.
        IslandSettings frame = settings;
        frame.pillOpacity = d.opacity;
        if (backdrops_.Refused(frame.backdropMaterial)) frame.backdropMaterial = 0;
        const float drawW = float(std::min(springs_.DrawWidth(), 880.0 * settings.scale));
        const float drawH = float(std::min(springs_.DrawHeight(), 320.0 * settings.scale));
        const IslandWindowRect R = ComputeIslandWindowRect(frame, work, drawW, drawH);
        float offset = float(springs_.show.x);
        if ((frame.shapeNotch || frame.borderMergedMode) && offset < 0) offset = 0;
        const float pillTop = R.pillTop + offset;
        const BYTE alpha = WindowAlpha(frame.pillOpacity);
        const IslandRectI content = ContentRect(R.pillLeft, pillTop, R.pillLeft + drawW, pillTop + drawH, R.width, R.height);
        bool full = !renderer_.present.succeeded || R.width != renderer_.Width() || R.height != renderer_.Height() ||
                    R.x != renderer_.present.x || R.y != renderer_.present.y || alpha != renderer_.present.alpha ||
                    now - renderer_.present.lastFull > 1.0;
        bool painted = false;
        if (!renderer_.EnsureBitmap(R.width, R.height)) {
            if (repaintWanted) RepaintFlag = true;  // not drawn: asked again next pass
        } else {
            if (repaintWanted) zOrderPending_ = true;
            if (zOrderPending_) {
                if (now - lastZOrder_ > 0.25) {
                    zOrderPending_ = false;
                    lastZOrder_ = now;
                    // Over a snipping tool's overlay the island would land in the screenshot:
                    // then it keeps its place.
                    const bool snipping = IsSnippingToolForeground();
                    SetWindowPos(window_, frame.alwaysOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER |
                                     (snipping ? SWP_NOZORDER : 0));
                    if (!snipping) RestackBackdropWindows(window_);
                } else {
                    RepaintFlag = true;
                }
            }
            IslandRectI dirtyRect = full ? IslandRectI{0, 0, R.width, R.height} : UnionRect(renderer_.present.content, content);
            if (dirtyRect.right <= dirtyRect.left || dirtyRect.bottom <= dirtyRect.top) {
                dirtyRect = {0, 0, R.width, R.height};
                full = true;
            }
            if (renderer_.BeginFrame(dirtyRect)) {
                PrepareFramePalette(renderer_, frame, snapshot_, now);
                renderer_.PrepareRoleBrushes(frame, renderer_.palette.accent);
                if (drawW >= 2 && drawH >= 2) {
                    FramePaint paint;
                    paint.settings = &frame;
                    paint.snapshot = &snapshot_;
                    paint.pop = d.pop;
                    paint.now = now;
                    paint.clockText = clock;
                    paint.closing = d.targetWidth < 1 && d.targetHeight < 1 && !d.expanded;
                    if (!d.hasSecondary) {
                        paint.kind = d.kind;
                        paint.rect = D2D1::RectF(R.pillLeft, pillTop, R.pillLeft + drawW, pillTop + drawH);
                        DrawIslandFrame(renderer_, paint);
                    } else {
                        const float H = std::max(d.h1, d.h2);
                        const bool flush = frame.shapeNotch || frame.borderMergedMode;
                        const float y1 = flush ? pillTop : pillTop + (H - d.h1) / 2;
                        const float y2 = flush ? pillTop : pillTop + (H - d.h2) / 2;
                        paint.kind = d.kind;
                        paint.rect = D2D1::RectF(R.pillLeft, y1, R.pillLeft + d.w1, y1 + d.h1);
                        DrawIslandFrame(renderer_, paint);
                        paint.kind = d.secondary;
                        const float x2 = R.pillLeft + d.w1 + 12 * frame.scale;
                        paint.rect = D2D1::RectF(x2, y2, x2 + d.w2, y2 + d.h2);
                        DrawIslandFrame(renderer_, paint);
                    }
                }
                painted = renderer_.EndFrame(POINT{R.x, R.y}, alpha, content, dirtyRect, full, now);
            }
            if (painted) {
                // Only a frame on the screen shows the change: a failed one leaves it to the next pass.
                lastSignature_ = sig;
                PresentTimesNs[PresentCount.load() % kPresentTimeSlots] =
                    std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
                ++PresentCount;
                if (textEntry) caret_.Drawn(SecondsSinceStart());
                PublishPillHitRect({R.pillLeft, pillTop, R.pillLeft + drawW, pillTop + drawH, true});
                PublishPresentedGeometry(R.pillLeft, pillTop, drawW, drawH, frame.scale);
                lastDirty_ = dirtyRect;
                // The material asked for, not this frame's: a refusal holds until the setting
                // changes, or every other frame would ask again and the pill would flicker.
                IslandSettings wanted = frame;
                wanted.backdropMaterial = settings.backdropMaterial;
                backdrops_.Update(window_, POINT{R.x, R.y}, wanted, renderer_.backdropShapes);
                // Refused just now: this frame was drawn for a backdrop, so the next is drawn
                // without one, even when nothing else moves.
                if (backdrops_.Refused(frame.backdropMaterial)) RepaintFlag = true;
            }
        }
    }
    // What is on screen stays what input maps against while no frame needs painting.
    if (!dirty && IsWindowVisible(window_)) RefreshPresentedGeometry();
    // 15. Hide once collapsed.
    if (ShouldHideAfterCollapse(d, springs_, ManuallyHiddenFlag, pinned)) {
        AutoHiddenFlag = true;
        lastAutoHidden_ = true;
        if (DWORD id = MouseHookThreadId.load()) PostThreadMessageW(id, WM_NULL, 0, 0);
        HideWindow();
        hiddenByAuto_ = true;
        hiddenForFullscreen_ = d.suppress;
        lastFrameStart_ = passStart;
        return true;
    }
    // 16-18. Frame rate and timer resolution.
    // Only a painted frame is paced by the refresh rate; a clean pass does not read it.
    if (dirty && now - refreshReadAt_ > 2.0) {
        const int injected = RefreshRateOverrideHz.load();
        refreshHz_ = injected > 0 ? injected : MonitorRefreshRate(window_);
        refreshReadAt_ = now;
    }
    const int fps = ChooseFrameRate(settings.targetFps, refreshHz_);
    const bool animating = springs_.Animating() || PagesAnimating.load();
    double intervalMs = 1000.0 / fps;
    if (!animating && continuous) intervalMs = std::max(intervalMs, 16.667);
    if (animating || continuous) lastLively_ = now;
    const bool lively = lastLively_ >= 0 && now - lastLively_ < 0.5;
    if (lively && !timerRaised_) timerRaised_ = timeBeginPeriod(1) == TIMERR_NOERROR;
    if (!lively) LowerTimer();
    // 19. Wait.
    lastFrameStart_ = passStart;
    const FrameWait wait = ChooseFrameWait({dirty, settings.targetFps < 1, animating, d.visibleWanted});
    if (wait == FrameWait::Compositor) {
        if (!dwmTested_) {
            dwmPaces_ = DwmFlushPaces();
            dwmTested_ = true;
        }
        if (dwmPaces_) {
            WaitBegins();
            const bool flushed = SUCCEEDED(DwmFlush());
            WaitEnded();
            if (flushed) {
                deadline_ = Clock::now();
                return true;
            }
        }
    }
    if (wait == FrameWait::Still) {
        const int stillMs = StillWaitMs(animating, d.visibleWanted);
        // At rest: nothing moves, no second is counted on screen, and nothing arrived while this
        // pass ran, as one copy of what a resting pass watches shows it.
        if (!animating && !lively && !hover && !justShown && sig.second < 0) {
            const RestWatch copy = Watch();
            if (EndsAtRest(copy, {liveSeen_, settingsSeen_})) rest_.FullPassRests(copy, stillMs);
        }
        WaitStop(DWORD(stillMs), true);
        deadline_ = wokeAt_;
        return true;
    }
    // A painted frame keeps the grid of the frame rate, whether or not it animates.
    using Ns = std::chrono::nanoseconds;
    auto ns = [](Clock::time_point t) { return std::chrono::duration_cast<Ns>(t.time_since_epoch()).count(); };
    const DeadlineWait w = NextDeadlineWait(ns(deadline_), ns(Clock::now()), intervalMs, animating);
    deadline_ = Clock::time_point(std::chrono::duration_cast<Clock::duration>(Ns(w.deadline)));
    if (w.sleepMs > 0) WaitStop(DWORD(w.sleepMs), false);
    if (w.spin) {
        WaitBegins();
        while (Clock::now() < deadline_) {
            if (WaitForSingleObject(StopEvent, 0) == WAIT_OBJECT_0) break;
            SwitchToThread();
        }
        WaitEnded();
    }
    return true;
}

}  // namespace

DWORD WINAPI UiThreadProc(void*) {
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = IslandWndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kIslandWindowClass;
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_NOACTIVATE,
                                  kIslandWindowClass, kIslandWindowTitle, WS_POPUP, 0, 0, 520, 140, nullptr, nullptr,
                                  instance, nullptr);
    if (!window) {
        if (com) CoUninitialize();
        return 0;
    }
    IslandWindow = window;
    AllowRegisteredMessages(window);
    DWM_BLURBEHIND blur{};
    blur.dwFlags = DWM_BB_ENABLE;
    blur.fEnable = FALSE;
    DwmEnableBlurBehindWindow(window, &blur);
    IslandBackdrops backdrops;
    SetIslandBackdrops(&backdrops);
    backdrops.Hide();
    RepaintFlag = true;
    ShowWindow(window, SW_SHOWNOACTIVATE);
    RegisterIslandHotkeys();
    IslandSettings settings = GetSettingsSnapshot();
    if (settings.autoHideIdleSeconds != 0) {
        ManuallyHiddenFlag = ReadStateInt(L"ManuallyHidden", 0) != 0;
    } else {
        ManuallyHiddenFlag = false;
        WriteStateInt(L"ManuallyHidden", 0);
    }
    if (ManuallyHiddenFlag) ShowWindow(window, SW_HIDE);
    {
        IslandRenderer renderer;
        bool ok = renderer.Initialize(window);
        if (ok) {
            renderer.RebuildTextFormats(settings.scale, settings.fontFamily, settings.textScale);
            ok = renderer.EnsureBitmap(520, 140);
        }
        if (ok) {
            LoadFileTray();
            SetLiveStateRenderer(&renderer);
            RenderLoop loop(window, renderer, backdrops);
            loop.Run();
            SetLiveStateRenderer(nullptr);
        }
        backdrops.Destroy();
        SetIslandBackdrops(nullptr);
        renderer.Release();
    }
    DestroyWindow(window);
    IslandWindow = nullptr;
    UnregisterClassW(kIslandWindowClass, instance);
    if (com) CoUninitialize();
    return 0;
}
