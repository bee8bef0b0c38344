// The WebView2 host: the page runs in the Edge WebView2 runtime, reached at run time through
// its loader beside the program or, without one, the installed runtime (webview2_runtime_win.cpp).
// The page's origin exists only inside the web view: every request to it is answered from the
// built-in assets, messages are taken from that origin only, and navigation elsewhere or new
// windows are refused. Without the runtime, start() fails with kWebView2Missing and the program
// shows its dialog.
#include <windows.h>
#include <shlwapi.h>

#include <cstdio>
#include <functional>
#include <string>

#include "asset_protocol.h"
#include "base/text.h"
#include "base/win.h"
#include "commands.h"
#include "page_assets.h"
#include "web_host.h"
#include "webview2_abi.h"
#include "webview2_loader.h"

namespace vm {

namespace {

// The closing slash is part of the check in from_origin: without it, a longer host name that
// merely begins with "velmoran.settings" would match too.
constexpr wchar_t kOrigin[] = L"https://velmoran.settings/";
constexpr wchar_t kStartPage[] = L"https://velmoran.settings/index.html";
// The resource context value for all kinds: documents, scripts, images and the rest.
constexpr int kContextAll = 0;

// Case-sensitive prefix test. The array has 27 elements with its terminator, so the first 26
// characters are compared; substr shortens itself for shorter text, and null or empty text gives
// false.
bool from_origin(const wchar_t* uri) {
    return uri && std::wstring_view(uri).substr(0, std::size(kOrigin) - 1) == kOrigin;
}

// Takes over a string that COM allocated: copies it, then frees it, so the pointer is dead
// afterwards. Null becomes an empty string, which from_origin rejects.
std::wstring take(LPWSTR s) {
    std::wstring out = s ? s : L"";
    if (s) CoTaskMemFree(s);
    return out;
}

// A COM handler object around a function.
template <class Iface, class A, class B>
class Callback final : public Iface {
public:
    // The count starts at 1 and that reference belongs to the creator, who must call Release after
    // handing the object over. From then on the runtime's own references keep it alive, and the
    // last Release deletes it.
    Callback(const IID& iid, std::function<HRESULT(A, B)> fn) : iid_(iid), fn_(std::move(fn)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        // Only IUnknown and the one id given at construction are answered; a wrong iid therefore
        // shows up as E_NOINTERFACE when the runtime asks.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
            *out = static_cast<Iface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG n = InterlockedDecrement(&refs_);
        if (n == 0) delete this;
        return n;
    }
    HRESULT STDMETHODCALLTYPE Invoke(A a, B b) override {
        // A C++ exception must not cross the COM boundary into the runtime, so it is turned into a
        // failure code.
        try {
            return fn_(a, b);
        } catch (...) {
            return E_FAIL;
        }
    }

private:
    IID iid_;
    std::function<HRESULT(A, B)> fn_;
    LONG refs_ = 1;
};

// A lambda cannot supply A and B by deduction, so callers spell out all three types. The result
// carries one reference that the caller must release.
template <class Iface, class A, class B>
Iface* make_callback(const IID& iid, std::function<HRESULT(A, B)> fn) {
    return new Callback<Iface, A, B>(iid, std::move(fn));
}

// Owns one reference and releases it on every way out of a scope. Copying is disabled because two
// owners would release the same reference twice.
template <class T>
struct ComPtr {
    T* p = nullptr;
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ~ComPtr() { if (p) p->Release(); }
    // For out parameters: drops what is held first, so that a reused pointer does not leak its old
    // object.
    T** put() { if (p) p->Release(); p = nullptr; return &p; }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// For failures inside the creation callbacks, where no caller is left to take a Status.
[[noreturn]] void fatal(const std::string& what) {
    std::fprintf(stderr, "Failed to setup app: %s\n", what.c_str());
    std::fflush(stderr);
    ExitProcess(101);
}

// Starts up in a chain: start asks for the environment, its callback runs on_environment, which
// asks for the controller, whose callback runs on_controller. Each step fills the pointer that the
// next one needs. The callbacks capture this, so the host must stay alive and in place for as long
// as they can fire.
class WebView2Host final : public WebHost {
public:
    Status start(HWND window, PageSink& sink) override {
        window_ = window;
        sink_ = &sink;
        // Null when the sink is not also an AppHandle; messages still reach the sink then, but
        // replies are dropped in on_message.
        app_ = dynamic_cast<AppHandle*>(&sink);
        auto runtime = wv2::find_webview2_runtime();
        if (!runtime.ok()) return missing(runtime.error().full());
        runtime_ = std::move(runtime.value());

        // The browser's profile folder. Without LOCALAPPDATA it falls under the current directory,
        // as .\Velmoran\WebView2.
        std::wstring data = get_env(L"LOCALAPPDATA").value_or(L".") + L"\\Velmoran\\WebView2";
        auto* done = make_callback<wv2::EnvironmentCompletedHandler, HRESULT, wv2::ICoreWebView2Environment*>(
            wv2::kIidEnvironmentCompleted, [this](HRESULT hr, wv2::ICoreWebView2Environment* env) {
                if (FAILED(hr) || !env) fatal(hresult_error("CreateCoreWebView2EnvironmentWithOptions", hr).full());
                // The argument is only lent for the duration of the callback, so keeping it takes
                // a reference of our own.
                env->AddRef();
                environment_ = env;
                return on_environment();
            });
        const HRESULT hr = runtime_->create_environment(data.c_str(), nullptr, done);
        // Gives up the creator's reference; the runtime holds its own until the callback has run.
        done->Release();
        // This code means that no runtime was found, so it is reported as kWebView2Missing, which
        // makes settings_main show the download dialog. Other failures keep their own error.
        if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) return missing("no WebView2 runtime is installed");
        if (FAILED(hr)) return hresult_error("CreateCoreWebView2EnvironmentWithOptions", hr);
        // Success only means that creation has begun. The page appears once the UI thread's
        // message loop delivers the callbacks, and failures after this point go to fatal.
        return Ok{};
    }

    void resize(const RECT& r) override {
        // Sizes that arrive before the controller exists can be ignored, because on_controller
        // reads the current client area itself.
        if (controller_) controller_->put_Bounds(r);
    }

    void send_event(const std::string& message) override {
        // Events sent before the web view exists are dropped, not queued.
        if (webview_) webview_->PostWebMessageAsString(utf8_to_wide(message).c_str());
    }

private:
    static Status missing(std::string cause) {
        return Err{"Could not find the WebView2 Runtime.", std::move(cause), kWebView2Missing};
    }

    HRESULT on_environment() {
        auto* done = make_callback<wv2::ControllerCompletedHandler, HRESULT, wv2::ICoreWebView2Controller*>(
            wv2::kIidControllerCompleted, [this](HRESULT hr, wv2::ICoreWebView2Controller* c) {
                if (FAILED(hr) || !c) fatal(hresult_error("CreateCoreWebView2Controller", hr).full());
                c->AddRef();
                controller_ = c;
                return on_controller();
            });
        const HRESULT hr = environment_->CreateCoreWebView2Controller(window_, done);
        done->Release();
        if (FAILED(hr)) fatal(hresult_error("CreateCoreWebView2Controller", hr).full());
        return S_OK;
    }

    HRESULT on_controller() {
        // An out parameter already comes with a reference for us, so there is no AddRef here,
        // unlike for the controller and the environment.
        if (FAILED(controller_->get_CoreWebView2(&webview_)) || !webview_) fatal("the web view could not be created");
        ComPtr<wv2::ICoreWebView2Settings> settings;
        if (SUCCEEDED(webview_->get_Settings(settings.put())) && settings) {
            settings->put_IsScriptEnabled(TRUE);
            // The page's calls to the program arrive as web messages, so on_message depends on
            // this setting.
            settings->put_IsWebMessageEnabled(TRUE);
            settings->put_AreHostObjectsAllowed(FALSE);
            settings->put_IsZoomControlEnabled(FALSE);
        }
        // Overwritten by each add_ call below; the registrations last without it, as it would
        // serve only to remove one.
        wv2::EventRegistrationToken token{};
        const std::wstring init = utf8_to_wide(webview2_init_script);
        // Has to come before Navigate so that the script is present in the first document. The
        // null handler means the outcome is not reported.
        webview_->AddScriptToExecuteOnDocumentCreated(init.c_str(), nullptr);

        // The filter is the origin followed by "*", so on_resource is raised for each path under
        // it.
        webview_->AddWebResourceRequestedFilter((std::wstring(kOrigin) + L"*").c_str(), kContextAll);
        auto* resources = make_callback<wv2::WebResourceRequestedHandler, wv2::ICoreWebView2*,
                                        wv2::ICoreWebView2WebResourceRequestedEventArgs*>(
            wv2::kIidWebResourceRequested,
            [this](wv2::ICoreWebView2*, wv2::ICoreWebView2WebResourceRequestedEventArgs* args) { return on_resource(args); });
        webview_->add_WebResourceRequested(resources, &token);
        resources->Release();

        // If the address cannot be read, uri stays null, take gives an empty string and the
        // navigation is cancelled.
        auto guard = [](wv2::ICoreWebView2*, wv2::ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
            LPWSTR uri = nullptr;
            args->get_Uri(&uri);
            const std::wstring u = take(uri);
            if (!from_origin(u.c_str())) args->put_Cancel(TRUE);
            return S_OK;
        };
        auto* nav = make_callback<wv2::NavigationStartingHandler, wv2::ICoreWebView2*,
                                  wv2::ICoreWebView2NavigationStartingEventArgs*>(wv2::kIidNavigationStarting, guard);
        webview_->add_NavigationStarting(nav, &token);
        // One handler object serves both events; each registration holds its own reference, so the
        // single Release below is enough.
        webview_->add_FrameNavigationStarting(nav, &token);
        nav->Release();

        auto* windows = make_callback<wv2::NewWindowRequestedHandler, wv2::ICoreWebView2*,
                                      wv2::ICoreWebView2NewWindowRequestedEventArgs*>(
            wv2::kIidNewWindowRequested, [](wv2::ICoreWebView2*, wv2::ICoreWebView2NewWindowRequestedEventArgs* args) {
                args->put_Handled(TRUE);  // no new windows, inside or outside the program
                return S_OK;
            });
        webview_->add_NewWindowRequested(windows, &token);
        windows->Release();

        auto* messages = make_callback<wv2::WebMessageReceivedHandler, wv2::ICoreWebView2*,
                                       wv2::ICoreWebView2WebMessageReceivedEventArgs*>(
            wv2::kIidWebMessageReceived,
            [this](wv2::ICoreWebView2*, wv2::ICoreWebView2WebMessageReceivedEventArgs* args) { return on_message(args); });
        webview_->add_WebMessageReceived(messages, &token);
        messages->Release();

        RECT rc;
        GetClientRect(window_, &rc);
        controller_->put_Bounds(rc);
        controller_->put_IsVisible(TRUE);
        // Comes last: the start page is itself a request to the made-up origin, so the resource
        // handler must already be registered to answer it.
        webview_->Navigate(kStartPage);
        return S_OK;
    }

    // Answers a request from the built-in assets. The early returns set no response, which leaves
    // the request to the runtime's normal handling.
    HRESULT on_resource(wv2::ICoreWebView2WebResourceRequestedEventArgs* args) {
        ComPtr<wv2::ICoreWebView2WebResourceRequest> request;
        if (FAILED(args->get_Request(request.put())) || !request) return S_OK;
        LPWSTR uri = nullptr;
        request->get_Uri(&uri);
        const std::wstring u = take(uri);
        if (!from_origin(u.c_str())) return S_OK;
        PageResponse page = serve_page_asset(wide_to_utf8(u));
        // The stream copies the bytes, so it does not depend on page, which goes away when this
        // method returns.
        IStream* body = SHCreateMemStream(reinterpret_cast<const BYTE*>(page.body.data()), UINT(page.body.size()));
        std::wstring headers;
        if (!page.content_type.empty()) headers += L"Content-Type: " + utf8_to_wide(page.content_type);
        if (!page.policy.empty()) headers += L"\r\nContent-Security-Policy: " + utf8_to_wide(page.policy);
        ComPtr<wv2::ICoreWebView2WebResourceResponse> response;
        if (SUCCEEDED(environment_->CreateWebResourceResponse(body, page.status, page.status == 200 ? L"OK" : L"Error",
                                                             headers.c_str(), response.put()))) {
            // The arguments take their own reference to the response; ours is released when the
            // ComPtr leaves scope.
            args->put_Response(response.p);
        }
        if (body) body->Release();
        return S_OK;
    }

    // Passes a string message from the page to the sink with a function for the reply. A message
    // from elsewhere or one that is not a string is dropped without an answer.
    HRESULT on_message(wv2::ICoreWebView2WebMessageReceivedEventArgs* args) {
        LPWSTR source = nullptr;
        args->get_Source(&source);
        const std::wstring s = take(source);
        if (!from_origin(s.c_str())) return S_OK;  // only the built-in page may call the program
        LPWSTR text = nullptr;
        if (FAILED(args->TryGetWebMessageAsString(&text))) return S_OK;
        const std::wstring message = take(text);
        // Copied into locals because the reply may be made later and on another thread; the lambda
        // then holds these two pointers and not the host.
        AppHandle* app = app_;
        // The web view lives as long as the process; replies are posted on the UI thread.
        wv2::ICoreWebView2* webview = webview_;
        sink_->on_page_message(wide_to_utf8(message), [app, webview](std::string reply) {
            // Web view calls must be made on the thread that created it, so the reply text is
            // moved into a task for the UI thread.
            auto post = [webview, reply = std::move(reply)] { webview->PostWebMessageAsString(utf8_to_wide(reply).c_str()); };
            if (app) app->run_on_ui_thread(post);
        });
        return S_OK;
    }

    std::unique_ptr<wv2::WebView2Runtime> runtime_;
    HWND window_ = nullptr;
    PageSink* sink_ = nullptr;
    AppHandle* app_ = nullptr;
    // These three are filled in this order, each by its own step of the startup chain, and are
    // null until then. Code that can run earlier has to test them, as resize and send_event do.
    wv2::ICoreWebView2Environment* environment_ = nullptr;
    wv2::ICoreWebView2Controller* controller_ = nullptr;
    wv2::ICoreWebView2* webview_ = nullptr;
};

}  // namespace

std::unique_ptr<WebHost> make_webview2_host() { return std::make_unique<WebView2Host>(); }

}  // namespace vm
