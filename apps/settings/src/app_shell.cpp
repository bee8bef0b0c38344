// The desktop shell around the page: a borderless, resizable top-level window that the page
// draws entirely (it marks its own drag regions), a hidden message window that receives later
// starts and work queued for the UI thread, and the page's window calls. Acrylic, rounded corners
// and dark mode go through DWM attributes; where Windows lacks them the calls change nothing.
#include "app_shell.h"

#include <dwmapi.h>
#include <windowsx.h>

#include <cstdio>

#include "base/text.h"
#include "base/win.h"
#include "channel.h"

namespace vm {

namespace {

constexpr wchar_t kMainClass[] = L"app.velmoran.settings.main";
constexpr wchar_t kMessageClass[] = L"app.velmoran.settings.instance";
constexpr wchar_t kMutexName[] = L"Local\\app.velmoran.settings.instance";
constexpr wchar_t kTitle[] = L"Velmoran";
// The same number is posted to both windows with different meanings: the message window drains the
// job queue, the main window checks destroy_requested_.
constexpr UINT WM_RUN_QUEUED = WM_APP + 1;
constexpr UINT WM_START_DRAG = WM_APP + 2;
constexpr ULONG_PTR kHandOverData = 0x564D5331;  // "VMS1"

// DWM attributes newer than the compiler's headers.
constexpr DWORD kDwmUseDarkMode = 20;
constexpr DWORD kDwmCornerPreference = 33;
constexpr DWORD kDwmSystemBackdrop = 38;
constexpr int kBackdropAcrylic = 3;
constexpr int kCornerRound = 2;

// Converts a size for 96 dpi into pixels, rounded to the nearest: 780 at 144 dpi becomes 780 * 144
// / 96 = 1170.
int scale(int logical, UINT dpi) { return MulDiv(logical, int(dpi), 96); }

// Falls back to light when the registry value is absent or is not a DWORD.
bool system_uses_light_theme() {
    DWORD v = 1, size = sizeof v;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &v, &size) != ERROR_SUCCESS) {
        return true;
    }
    return v != 0;
}

}  // namespace

AppContext embedded_app_context() {
    AppContext c;
    const HINSTANCE self = GetModuleHandleW(nullptr);
    int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    // GetSystemMetrics reports failure as 0, and LoadImageW would take a 0 size as the icon's own
    // size, so 32 stands in.
    if (cx < 1) cx = 32;
    if (cy < 1) cy = 32;
    c.icon_big = static_cast<HICON>(LoadImageW(self, MAKEINTRESOURCEW(32512), IMAGE_ICON, cx, cy, 0));
    c.icon_small = static_cast<HICON>(LoadImageW(self, MAKEINTRESOURCEW(32512), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    return c;
}

SettingsApp::SettingsApp(AppContext context, std::unique_ptr<WebHost> host)
    : context_(context), host_(std::move(host)) {}

// DestroyWindow works only on the thread that created the window, so the object has to be
// destroyed on the UI thread. Closing the mutex handle last keeps the instance name taken until
// the message window is gone.
SettingsApp::~SettingsApp() {
    if (message_window_) DestroyWindow(message_window_);
    if (mutex_) CloseHandle(mutex_);
}

// Decides by the mutex's existence, not its ownership: it is created unowned and nobody waits on
// it. The handle stays open until the destructor, and the name disappears when the last process
// holding it closes it. Only the First result leaves a message window behind, which
// run_on_ui_thread needs.
SettingsApp::Guard SettingsApp::take_single_instance(const std::vector<std::wstring>& args, Err& error) {
    mutex_ = CreateMutexW(nullptr, FALSE, kMutexName);
    if (!mutex_) {
        error = last_error("CreateMutexW");
        return Guard::Failed;
    }
    // CreateMutexW also succeeds for an existing name, and only the last error tells the two cases
    // apart. No other API call may come between the two, or it could overwrite that error.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        // Hand the start to the running instance, which brings its window forward.
        for (int attempt = 0; attempt < 40; ++attempt) {
            // The first instance creates its mutex before its message window, so a start that
            // follows closely may find no window yet. The search is repeated 40 times, 25 ms
            // apart, for about one second.
            if (HWND first = FindWindowExW(HWND_MESSAGE, nullptr, kMessageClass, nullptr)) {
                DWORD pid = 0;
                GetWindowThreadProcessId(first, &pid);
                // Windows limits which process may take the foreground. This passes on the right a
                // freshly started program usually has, so that SetForegroundWindow in the other
                // process can work.
                AllowSetForegroundWindow(pid);
                std::wstring payload(MAX_PATH, L'\0');
                payload.resize(GetCurrentDirectoryW(DWORD(payload.size()), payload.data()));
                for (const auto& a : args) {
                    // The payload is the current directory followed by the arguments, each with a
                    // zero character in front.
                    payload.push_back(L'\0');
                    payload += a;
                }
                COPYDATASTRUCT cds{kHandOverData, DWORD(payload.size() * sizeof(wchar_t)), payload.data()};
                DWORD_PTR result = 0;
                // WM_COPYDATA has to be sent, not posted, because the payload must stay alive
                // until the receiver is done. The timeout keeps a hung first instance from
                // blocking this one for more than ten seconds.
                SendMessageTimeoutW(first, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 10000, &result);
                return Guard::Handed;
            }
            Sleep(25);
        }
        return Guard::Handed;
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &SettingsApp::message_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kMessageClass;
    if (!RegisterClassExW(&wc)) {
        error = last_error("RegisterClassExW");
        return Guard::Failed;
    }
    // The last argument reaches message_proc as lpCreateParams with WM_NCCREATE, which is how the
    // static procedure finds this object.
    message_window_ = CreateWindowExW(0, kMessageClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
    if (!message_window_) {
        error = last_error("CreateWindowExW");
        return Guard::Failed;
    }
    return Guard::First;
}

// Builds the window in a fixed order: size by the system's dpi, creation, DWM attributes, frame
// removal, then the web host, which needs the finished window. The window stays hidden because the
// style lacks WS_VISIBLE; the page's "show" call reveals it. On failure main_ is null again and
// the error is returned.
Status SettingsApp::create_main_window() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &SettingsApp::main_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kMainClass;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = context_.icon_big;
    wc.hIconSm = context_.icon_small;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    if (!RegisterClassExW(&wc)) return last_error("RegisterClassExW");

    dpi_ = GetDpiForSystem();
    if (dpi_ == 0) dpi_ = 96;
    const int w = scaled(780), h = scaled(560);
    // The full screen is the starting value in case the work area can't be read. In a work area of
    // 1920 by 1040 at 96 dpi, the 780 by 560 window lands at x = 570, y = 240.
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int x = work.left + (work.right - work.left - w) / 2;
    const int y = work.top + (work.bottom - work.top - h) / 2;
    // The frame styles stay although no frame is drawn: Windows ties resizing, snapping,
    // minimizing and maximizing to them.
    const DWORD style = WS_POPUP | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
    main_ = CreateWindowExW(WS_EX_APPWINDOW, kMainClass, kTitle, style, x, y, w, h, nullptr, nullptr, wc.hInstance, this);
    if (!main_) return last_error("CreateWindowExW");
    // The window may open on a monitor whose dpi differs from the system's; a result of 0 means
    // failure and keeps the earlier value.
    dpi_ = GetDpiForWindow(main_) ? GetDpiForWindow(main_) : dpi_;

    const int backdrop = kBackdropAcrylic, corner = kCornerRound;
    DwmSetWindowAttribute(main_, kDwmSystemBackdrop, &backdrop, sizeof backdrop);
    DwmSetWindowAttribute(main_, kDwmCornerPreference, &corner, sizeof corner);
    // Extending the frame by one pixel makes DWM draw its shadow around a window that has no
    // visible frame.
    const MARGINS shadow{1, 1, 1, 1};
    DwmExtendFrameIntoClientArea(main_, &shadow);
    set_theme(nullptr);
    // SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE again, now with a true wParam, and only
    // that form removes the frame in on_main_message.
    SetWindowPos(main_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOACTIVATE);

    Status started = host_->start(main_, *this);
    if (!started.ok()) {
        // No quit message: the dialog that reports the failure runs its own loop next, and a
        // pending quit would end it before the user sees it.
        quit_on_destroy_ = false;
        DestroyWindow(main_);
        quit_on_destroy_ = true;
        main_ = nullptr;
        return started;
    }
    RECT rc;
    GetClientRect(main_, &rc);
    host_->resize(rc);
    return Ok{};
}

int SettingsApp::run() {
    MSG msg;
    // GetMessageW returns 0 for the quit message and -1 for an error; both end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // Set before finish, so that work offered while the host shuts down is refused instead of
    // waiting in a queue nobody drains.
    loop_ended_ = true;
    host_->finish();
    return 0;
}

// Can be called from any thread. True means the work was queued or has already been taken up;
// false means it will not run. Example: the message for job 7 makes run_queued take job 8 as well,
// then the post for job 8 fails. Job 8 is no longer in the queue, so the answer is still true.
bool SettingsApp::run_on_ui_thread(std::function<void()> work) {
    if (loop_ended_ || !message_window_) return false;
    std::uint64_t id;
    {
        std::lock_guard lock(queue_lock_);
        id = ++next_job_;
        queue_.emplace_back(id, std::move(work));
    }
    if (PostMessageW(message_window_, WM_RUN_QUEUED, 0, 0)) return true;
    // Not queued: take the work back unless an earlier message already ran it.
    std::lock_guard lock(queue_lock_);
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (it->first == id) {
            queue_.erase(it);
            return false;
        }
    }
    return true;
}

// Drains the whole queue, so one message may serve several jobs and a later one may find nothing
// to do. Each job is removed before it runs and runs without the lock, so it can queue more work
// and a nested message loop cannot run it twice.
void SettingsApp::run_queued() {
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard lock(queue_lock_);
            if (queue_.empty()) return;
            job = std::move(queue_.front().second);
            queue_.pop_front();
        }
        // Caught for each job, so a failing one does not stop those behind it.
        try {
            if (job) job();
        } catch (...) {
            std::fputs("velmoran-settings: a queued task failed\n", stderr);
        }
    }
}

void SettingsApp::on_page_message(std::string text, std::function<void(std::string)> respond) {
    auto request = parse_page_request(text);
    if (!request.ok()) {
        // Every message gets its answer, by id when the id could be read.
        respond(reply_message(request.error().id.value_or(json::Value::null()), Reply::error(request.error().text)));
        return;
    }
    PageRequest& r = request.value();
    switch (r.kind) {
        case PageRequest::Kind::Command: {
            Invocation inv;
            inv.page = r.page;
            inv.name = r.name;
            inv.args = std::move(r.args);
            inv.app = this;
            // Captures copies of respond and the id, so a command can keep this function and
            // answer after the request has been destroyed.
            inv.reply = [respond, id = r.id](Reply reply) { respond(reply_message(id, reply)); };
            if (!dispatch_command(inv)) inv.reply(Reply::error(unknown_command_text(r.name)));
            return;
        }
        case PageRequest::Kind::Window:
            respond(reply_message(r.id, window_call(r.name, r.args)));
            return;
        case PageRequest::Kind::Listen:
            if (r.name == "close-requested") {
                // Never reset: from here on, closing the window is up to the page, which gets an
                // event instead.
                close_listened_ = true;
                respond(reply_message(r.id, Reply::null()));
            } else {
                respond(reply_message(r.id, Reply::error("event `" + r.name + "` is not allowed")));
            }
            return;
    }
}

// Runs one window call and returns its answer. Calls that could destroy the window or enter a
// modal loop are only posted, so the reply goes out before they take effect.
Reply SettingsApp::window_call(const std::string& call, const json::Value& args) {
    if (!main_) return Reply::error("the window is gone");
    if (call == "show") {
        ShowWindow(main_, SW_SHOW);
        SetForegroundWindow(main_);
        return Reply::null();
    }
    if (call == "set_theme") {
        const json::Value* t = args.find("theme");
        // A missing theme and null are both accepted and mean the system's setting.
        if (t && !t->is_null() && !(t->is_string() && (t->text == "light" || t->text == "dark"))) {
            return Reply::error("the theme must be \"light\", \"dark\" or null");
        }
        set_theme(t);
        return Reply::null();
    }
    if (call == "minimize") {
        ShowWindow(main_, SW_MINIMIZE);
        return Reply::null();
    }
    if (call == "toggle_maximize") {
        ShowWindow(main_, IsZoomed(main_) ? SW_RESTORE : SW_MAXIMIZE);
        return Reply::null();
    }
    if (call == "close") {
        PostMessageW(main_, WM_CLOSE, 0, 0);
        return Reply::null();
    }
    if (call == "destroy") {
        // After the reply has gone out.
        destroy_requested_ = true;
        // Goes around on_close_request, so a page that listens for close requests can really end
        // the window.
        PostMessageW(main_, WM_RUN_QUEUED, 0, 0);
        return Reply::null();
    }
    if (call == "start_dragging") {
        // Moving the window runs a modal loop until the button is released; a direct call would
        // hold back the reply for that long.
        PostMessageW(main_, WM_START_DRAG, 0, 0);
        return Reply::null();
    }
    if (call == "app_version") {
        return Reply::value("\"" + std::string(kAppVersion) + "\"");
    }
    return Reply::error("window call `" + call + "` is not allowed");
}

// Only a string picks the theme, and anything but "dark" is light; null or no value follows the
// system setting as it is at this moment.
void SettingsApp::set_theme(const json::Value* theme) {
    const bool dark = theme && theme->is_string() ? theme->text == "dark" : !system_uses_light_theme();
    const BOOL value = dark ? TRUE : FALSE;
    DwmSetWindowAttribute(main_, kDwmUseDarkMode, &value, sizeof value);
}

int SettingsApp::scaled(int logical) const { return scale(logical, dpi_); }

void SettingsApp::on_second_instance() {
    if (!main_) return;
    // SW_SHOW leaves a minimized window minimized, so it is restored first.
    if (IsIconic(main_)) ShowWindow(main_, SW_RESTORE);
    ShowWindow(main_, SW_SHOW);
    SetForegroundWindow(main_);
    SetFocus(main_);
}

void SettingsApp::on_close_request() {
    if (close_listened_) {
        host_->send_event(event_message("close-requested"));
    } else {
        DestroyWindow(main_);
    }
}

// Serves the hidden window. An exception must not travel through Windows' own call frames, so all
// are caught here. A hand-over only brings the main window forward; the payload's text is not
// read.
LRESULT CALLBACK SettingsApp::message_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    if (msg == WM_NCCREATE) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(
                                                   reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    }
    auto* self = reinterpret_cast<SettingsApp*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    try {
        if (msg == WM_RUN_QUEUED && self) {
            self->run_queued();
            return 0;
        }
        if (msg == WM_COPYDATA && self) {
            const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
            if (cds && cds->dwData == kHandOverData) {
                self->on_second_instance();
                return TRUE;
            }
            return FALSE;
        }
    } catch (...) {
        std::fputs("velmoran-settings: a queued task failed\n", stderr);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK SettingsApp::main_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    if (msg == WM_NCCREATE) {
        auto* created = reinterpret_cast<SettingsApp*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
        // Messages are handled before CreateWindowExW returns, so the handle is stored here for
        // them.
        created->main_ = hwnd;
    }
    auto* self = reinterpret_cast<SettingsApp*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Some messages, such as WM_GETMINMAXINFO, arrive before WM_NCCREATE has stored the pointer.
    if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
    try {
        return self->on_main_message(hwnd, msg, wp, lp);
    } catch (...) {
        std::fputs("velmoran-settings: a window event failed\n", stderr);
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

LRESULT SettingsApp::on_main_message(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_NCCALCSIZE:
            // The page draws the whole window; a maximised window keeps inside the screen.
            if (wp) {
                // Windows places a maximised window beyond the screen by its frame on each side.
                // With a frame of 8 pixels, -8 to 1928 shrinks to 0 to 1920. Otherwise the
                // rectangle stays as it is, which makes the whole window client area.
                if (IsZoomed(hwnd)) {
                    auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(lp);
                    const int frame = GetSystemMetricsForDpi(SM_CXSIZEFRAME, dpi_) +
                                      GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi_);
                    InflateRect(&p->rgrc[0], -frame, -frame);
                }
                return 0;
            }
            break;
        case WM_NCHITTEST: {
            if (IsZoomed(hwnd)) return HTCLIENT;
            // The macros keep the sign: coordinates are negative on a monitor left of or above the
            // primary one.
            POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            RECT r;
            GetWindowRect(hwnd, &r);
            // The resize border is 6 units wide, 9 pixels at 144 dpi. The right and bottom bounds
            // lie just outside the window, so with right = 1000 and edge = 6 the columns 994 to
            // 999 count. Corners are tested before sides, or they could never be reached.
            const int edge = scaled(6);
            const bool left = pt.x < r.left + edge, right = pt.x >= r.right - edge;
            const bool top = pt.y < r.top + edge, bottom = pt.y >= r.bottom - edge;
            if (top && left) return HTTOPLEFT;
            if (top && right) return HTTOPRIGHT;
            if (bottom && left) return HTBOTTOMLEFT;
            if (bottom && right) return HTBOTTOMRIGHT;
            if (left) return HTLEFT;
            if (right) return HTRIGHT;
            if (top) return HTTOP;
            if (bottom) return HTBOTTOM;
            return HTCLIENT;
        }
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lp);
            info->ptMinTrackSize = {scaled(360), scaled(360)};
            return 0;
        }
        case WM_DPICHANGED: {
            // Stored before the window is resized, because the messages SetWindowPos triggers
            // already use the new scale.
            dpi_ = HIWORD(wp);
            const auto* r = reinterpret_cast<const RECT*>(lp);
            SetWindowPos(hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_SIZE: {
            RECT rc;
            GetClientRect(hwnd, &rc);
            host_->resize(rc);
            return 0;
        }
        case WM_START_DRAG:
            // The mouse press may still be captured; the system's move loop, started by the
            // simulated title bar press, needs the capture for itself.
            ReleaseCapture();
            SendMessageW(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
            return 0;
        case WM_RUN_QUEUED:
            // The flag decides, not the message, so a stray message of this number changes
            // nothing.
            if (destroy_requested_) DestroyWindow(hwnd);
            return 0;
        case WM_CLOSE:
            on_close_request();
            return 0;
        case WM_DESTROY:
            // Later window calls see the null handle and answer with an error.
            main_ = nullptr;
            if (quit_on_destroy_) PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace vm
