#pragma once
// The settings program's window "main", its single-instance hand-over, the UI thread's queue,
// the page's window calls and the close request.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "commands.h"
#include "web_host.h"

namespace vm {

inline constexpr wchar_t kAppIdentifier[] = L"app.velmoran.settings";
inline constexpr std::string_view kAppVersion = "1.1.0";
inline constexpr int kExitSetupFailed = 101;

// Built once at start-up: the constant description of the program's window.
struct AppContext {
    HICON icon_big = nullptr;
    HICON icon_small = nullptr;
};
AppContext embedded_app_context();

class SettingsApp final : public AppHandle, public PageSink {
public:
    SettingsApp(AppContext context, std::unique_ptr<WebHost> host);
    ~SettingsApp() override;

    // The guard: false when another instance runs (it was handed the start and this one ends).
    enum class Guard { First, Handed, Failed };
    Guard take_single_instance(const std::vector<std::wstring>& args, Err& error);
    // Creates the window "main" (hidden) and starts the web view in it.
    Status create_main_window();
    int run();  // the event loop; returns when the window is gone

    bool run_on_ui_thread(std::function<void()> work) override;
    void on_page_message(std::string text, std::function<void(std::string)> respond) override;

private:
    static LRESULT CALLBACK main_proc(HWND, UINT, WPARAM, LPARAM) noexcept;
    static LRESULT CALLBACK message_proc(HWND, UINT, WPARAM, LPARAM) noexcept;
    LRESULT on_main_message(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    void on_second_instance();
    void on_close_request();
    void run_queued();
    Reply window_call(const std::string& call, const json::Value& args);
    void set_theme(const json::Value* theme);
    int scaled(int logical) const;

    AppContext context_;
    std::unique_ptr<WebHost> host_;
    HANDLE mutex_ = nullptr;
    HWND message_window_ = nullptr;
    HWND main_ = nullptr;
    bool close_listened_ = false;
    bool destroy_requested_ = false;  // by the page's destroy call; UI thread only
    bool quit_on_destroy_ = true;     // off while a failed start tears the window down
    // Work for the UI thread. The queue's message carries nothing: any program on the desktop can
    // post to our windows, so nothing in a message is taken as a pointer or an order.
    std::mutex queue_lock_;
    std::deque<std::pair<std::uint64_t, std::function<void()>>> queue_;
    std::uint64_t next_job_ = 0;
    std::atomic<bool> loop_ended_{false};
    UINT dpi_ = 96;
};

}  // namespace vm
