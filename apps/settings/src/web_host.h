#pragma once
// The web view inside the settings window, behind an interface of ours: WebView2 on Windows,
// or the loopback test host that serves the same page to a browser on 127.0.0.1.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "base/result.h"

namespace vm {

// Where the page's messages go; `respond` takes the reply message and may be called on any thread.
class PageSink {
public:
    virtual ~PageSink() = default;
    virtual void on_page_message(std::string text, std::function<void(std::string)> respond) = 0;
};

class WebHost {
public:
    virtual ~WebHost() = default;
    // Creates the web view in the window and loads the page. Runs on the UI thread.
    virtual Status start(HWND window, PageSink& sink) = 0;
    virtual void resize(const RECT&) {}
    // An event message for the page ({event: name}); UI thread.
    virtual void send_event(const std::string& message) = 0;
    // After the window is gone: lets replies already made reach the page before the process ends.
    virtual void finish() {}
};

// Code of the error whose cause is a missing WebView2 runtime.
inline constexpr long kWebView2Missing = 0x7E57AB5E;

std::unique_ptr<WebHost> make_webview2_host();
// Serves the page on 127.0.0.1 and writes its address, with the per-launch key, into url_file.
std::unique_ptr<WebHost> make_loopback_host(std::wstring url_file);

}  // namespace vm
