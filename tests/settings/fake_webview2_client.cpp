// A stand-in for the WebView2 runtime's client library, installed by tests where Windows
// installs the real one. It writes how it was called to the file named by
// VELMORAN_FAKE_WEBVIEW2_LOG, one line per event, and answers with an environment, a controller
// and a web view that do what the page would: load the start page through the program's
// resource handler, then ask for the window to be shown. Replies the program posts are logged.
// Every answer arrives later on the calling thread, as the runtime's do.
#include <windows.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <string>

#include "webview2_abi.h"

namespace {

using namespace vm::wv2;

// Converts in two passes, the first asking only for the size. A null pointer comes out as
// "(null)", so the log can show that the program passed no string.
std::string utf8(const wchar_t* s) {
    if (!s) return "(null)";
    const int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
    // With a source length of -1 the count n includes the final null: "abc" gives n = 4 and a
    // string of 3. A failed conversion gives 0 and so an empty string.
    std::string out(size_t(n > 0 ? n - 1 : 0), '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
    return out;
}

// Opens, appends and closes for each event, so a test can read whole lines while the program still
// runs. Without the variable, or when the file does not open, the event is dropped.
void log_line(const std::string& line) {
    wchar_t path[MAX_PATH];
    if (!GetEnvironmentVariableW(L"VELMORAN_FAKE_WEBVIEW2_LOG", path, MAX_PATH)) return;
    // Binary mode keeps the line end a single "\n", which in_order() in the tests expects right
    // after a line's text.
    if (FILE* f = _wfopen(path, L"ab")) {
        std::fputs((line + "\n").c_str(), f);
        std::fclose(f);
    }
}

// Copies text into COM task memory, because whoever calls a getter with an LPWSTR result frees it
// with CoTaskMemFree. Gives null when the allocation fails.
LPWSTR co_text(const std::wstring& s) {
    auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(wchar_t)));
    if (out) wcscpy(out, s.c_str());
    return out;
}

// Work for later, run from a thread timer on the thread that asked, one step per timer.
std::deque<std::function<void()>> g_steps;
// A thread timer repeats until killed, so that comes first. Timers carry no step of their own:
// each takes the front of the queue, which keeps the order of the later() calls whichever timer
// fires.
void CALLBACK run_step(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (g_steps.empty()) return;
    // Taken off the queue before it runs, since a step calls into the program, which may call
    // later() again or pump messages that bring the next timer here.
    auto step = std::move(g_steps.front());
    g_steps.pop_front();
    step();
}
// The calling thread must run a message loop, as the timer's callback is dispatched from there.
void later(std::function<void()> step) {
    g_steps.push_back(std::move(step));
    SetTimer(nullptr, 0, 10, &run_step);
}

template <class Iface>
class Object : public Iface {
public:
    // Virtual so that the "delete this" in Release also destroys what the derived class holds,
    // such as the request and response of ResourceArgs.
    virtual ~Object() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Only IUnknown is granted, so a program asking for a later version of an interface is
        // told there is none and must manage with the one it holds.
        if (!IsEqualIID(riid, IID_IUnknown)) return E_NOINTERFACE;
        *out = static_cast<Iface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG n = InterlockedDecrement(&refs_);
        if (n == 0) delete this;
        // Returns the local copy, as refs_ is gone once the object has deleted itself.
        return ULONG(n);
    }

private:
    // The creator holds the first reference: it either releases it when done, as load() does, or
    // hands it to the caller, as get_Settings does.
    LONG refs_ = 1;
};

// Fills an interface slot the fake does not act on. With "override", a number the interface does
// not declare fails to compile.
#define FAKE_SLOT(n) HRESULT STDMETHODCALLTYPE unused_##n() override { return E_NOTIMPL; }

class Settings final : public Object<ICoreWebView2Settings> {
public:
    FAKE_SLOT(0) FAKE_SLOT(2) FAKE_SLOT(4) FAKE_SLOT(5) FAKE_SLOT(6) FAKE_SLOT(7) FAKE_SLOT(8) FAKE_SLOT(9)
    FAKE_SLOT(10) FAKE_SLOT(11) FAKE_SLOT(12) FAKE_SLOT(14)
    HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL v) override { return note("scripts", v); }
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL v) override { return note("messages", v); }
    HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL v) override { return note("host-objects", v); }
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL v) override { return note("zoom", v); }

private:
    static HRESULT note(const char* what, BOOL v) {
        log_line(std::string("setting ") + what + "=" + (v ? "1" : "0"));
        return S_OK;
    }
};

class Response final : public Object<ICoreWebView2WebResourceResponse> {
public:
    explicit Response(int status) : status(status) {}
    int status;
};

class Request final : public Object<ICoreWebView2WebResourceRequest> {
public:
    explicit Request(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = co_text(uri_);
        return S_OK;
    }

private:
    std::wstring uri_;
};

class ResourceArgs final : public Object<ICoreWebView2WebResourceRequestedEventArgs> {
public:
    explicit ResourceArgs(std::wstring uri) : request_(new Request(std::move(uri))) {}
    // Drops only the references held here; a request the program took through get_Request lives on
    // until the program releases it.
    ~ResourceArgs() override {
        request_->Release();
        if (response_) response_->Release();
    }
    FAKE_SLOT(1)
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** out) override {
        request_->AddRef();
        *out = request_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* r) override {
        // The new response is referenced before the old one is released, so setting the same
        // object twice cannot bring its count to zero in between.
        if (r) r->AddRef();
        if (response_) response_->Release();
        response_ = r;
        return S_OK;
    }
    // Only our own responses come back here.
    int status() const { return response_ ? static_cast<Response*>(response_)->status : 0; }

private:
    Request* request_;
    ICoreWebView2WebResourceResponse* response_ = nullptr;
};

class MessageArgs final : public Object<ICoreWebView2WebMessageReceivedEventArgs> {
public:
    MessageArgs(std::wstring source, std::wstring text) : source_(std::move(source)), text_(std::move(text)) {}
    FAKE_SLOT(1)
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override {
        *out = co_text(source_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* out) override {
        *out = co_text(text_);
        return S_OK;
    }

private:
    std::wstring source_, text_;
};

// Holds one handler per event: a second registration replaces the first and a null one clears the
// slot. The new handler is referenced before the old is released, in case both are the same.
template <class H>
void keep(H*& slot, H* handler) {
    if (handler) handler->AddRef();
    if (slot) slot->Release();
    slot = handler;
}

class WebView final : public Object<ICoreWebView2> {
public:
    FAKE_SLOT(1) FAKE_SLOT(3) FAKE_SLOT(5) FAKE_SLOT(6) FAKE_SLOT(7) FAKE_SLOT(8) FAKE_SLOT(9) FAKE_SLOT(10)
    FAKE_SLOT(11) FAKE_SLOT(12) FAKE_SLOT(13) FAKE_SLOT(15) FAKE_SLOT(16) FAKE_SLOT(17) FAKE_SLOT(18)
    FAKE_SLOT(19) FAKE_SLOT(20) FAKE_SLOT(21) FAKE_SLOT(22) FAKE_SLOT(23) FAKE_SLOT(25) FAKE_SLOT(26)
    FAKE_SLOT(27) FAKE_SLOT(28) FAKE_SLOT(29) FAKE_SLOT(32) FAKE_SLOT(33) FAKE_SLOT(34) FAKE_SLOT(35)
    FAKE_SLOT(36) FAKE_SLOT(37) FAKE_SLOT(38) FAKE_SLOT(39) FAKE_SLOT(40) FAKE_SLOT(42) FAKE_SLOT(43)
    FAKE_SLOT(44) FAKE_SLOT(45) FAKE_SLOT(46) FAKE_SLOT(47) FAKE_SLOT(48) FAKE_SLOT(49) FAKE_SLOT(50)
    FAKE_SLOT(51) FAKE_SLOT(53)

    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override {
        *out = new Settings;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        log_line("navigate " + utf8(uri));
        // Copied because the caller's buffer need only last until this call returns, while load()
        // runs from a timer later.
        const std::wstring start = uri;
        later([this, start] { load(start); });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(NavigationStartingHandler* h, EventRegistrationToken*) override {
        keep(navigation_, h);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(NavigationStartingHandler*, EventRegistrationToken*) override {
        return S_OK;
    }
    // Logs only whether there is a script, so tests need not repeat its text. The script is not
    // run and the completion handler is not called.
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR script, AddScriptCompletedHandler*) override {
        log_line(std::string("init-script ") + (script && *script ? "given" : "empty"));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR message) override {
        log_line("reply " + utf8(message));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(WebMessageReceivedHandler* h, EventRegistrationToken*) override {
        keep(messages_, h);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(NewWindowRequestedHandler*, EventRegistrationToken*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(WebResourceRequestedHandler* h, EventRegistrationToken*) override {
        keep(resources_, h);
        return S_OK;
    }
    // The filter is only logged; load() calls the resource handler whatever the filter says.
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, int) override {
        log_line("filter " + utf8(uri));
        return S_OK;
    }

private:
    // The page loads from the program's handler, then asks for its window as the settings page does.
    void load(const std::wstring& uri) {
        // Both handlers must be registered by the time the timer fires. Otherwise the page never
        // asks for its window, and this line in the log tells why it stayed hidden.
        if (!resources_ || !messages_) {
            log_line("load without handlers");
            return;
        }
        auto* args = new ResourceArgs(uri);
        // The program has to call put_Response before Invoke returns, since the status is read
        // right after it; without a response it is logged as 0.
        resources_->Invoke(this, args);
        log_line("loaded " + utf8(uri.c_str()) + " status=" + std::to_string(args->status()));
        args->Release();
        const std::wstring origin = uri.substr(0, uri.find(L'/', 8) + 1);
        auto* show = new MessageArgs(origin, LR"({"id":1,"page":"fake-runtime","kind":"window","call":"show","args":{}})");
        messages_->Invoke(this, show);
        show->Release();
    }

    NavigationStartingHandler* navigation_ = nullptr;
    WebMessageReceivedHandler* messages_ = nullptr;
    WebResourceRequestedHandler* resources_ = nullptr;
};

class Controller final : public Object<ICoreWebView2Controller> {
public:
    FAKE_SLOT(0) FAKE_SLOT(2) FAKE_SLOT(4) FAKE_SLOT(5) FAKE_SLOT(6) FAKE_SLOT(7) FAKE_SLOT(8) FAKE_SLOT(9)
    FAKE_SLOT(10) FAKE_SLOT(11) FAKE_SLOT(12) FAKE_SLOT(13) FAKE_SLOT(14) FAKE_SLOT(15) FAKE_SLOT(16)
    FAKE_SLOT(17) FAKE_SLOT(18) FAKE_SLOT(19) FAKE_SLOT(20)
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL v) override {
        log_line(std::string("controller visible=") + (v ? "1" : "0"));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override {
        webview_->AddRef();
        *out = webview_;
        return S_OK;
    }

private:
    WebView* webview_ = new WebView;  // lives with the process, as the program keeps it
};

class Environment final : public Object<ICoreWebView2Environment> {
public:
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parent, ControllerCompletedHandler* done) override {
        log_line(std::string("controller parent=") + (IsWindow(parent) ? "window" : "none"));
        // The handler must outlive this call, so it is referenced here and released once the step
        // has invoked it.
        done->AddRef();
        later([done] {
            auto* c = new Controller;
            done->Invoke(S_OK, c);
            // Drops the creator's reference; the controller survives only if the program took its
            // own during Invoke.
            c->Release();
            done->Release();
        });
        return S_OK;
    }
    // Keeps the status alone and ignores body, reason and headers. The new object's first
    // reference goes to the caller, and put_Response adds its own.
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream*, int status, LPCWSTR, LPCWSTR,
                                                        ICoreWebView2WebResourceResponse** out) override {
        *out = new Response(status);
        return S_OK;
    }
};

std::string own_path() {
    wchar_t self[MAX_PATH] = {};
    HMODULE module = nullptr;
    // Looks the module up by the address of a function in it, since a null name would give the
    // program's own file. The reference count is left alone, so nothing has to be freed.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&log_line), &module);
    GetModuleFileNameW(module, self, MAX_PATH);
    return utf8(self);
}

// Shared by both ways in, the client's entry point and the loader's. A null handler is refused at
// once; otherwise the environment arrives from a timer, after the caller has its S_OK.
HRESULT answer(EnvironmentCompletedHandler* handler) {
    if (!handler) return E_POINTER;
    handler->AddRef();
    later([handler] {
        auto* env = new Environment;
        handler->Invoke(S_OK, env);
        env->Release();
        handler->Release();
    });
    return S_OK;
}

}  // namespace

// The runtime client's entry point.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool check_running_instance, int runtime_type, LPCWSTR user_data_folder, IUnknown* options,
    EnvironmentCompletedHandler* handler) {
    // This line starts with "client" and the loader's with "loader", so a test can tell which way
    // the program came in and from which copy of the library.
    log_line("client " + own_path());
    log_line(std::string("create check=") + (check_running_instance ? "1" : "0") + " type=" +
             std::to_string(runtime_type) + " data=" + utf8(user_data_folder) +
             " options=" + (options ? "given" : "null") + " handler=" + (handler ? "given" : "null"));
    return answer(handler);
}

// The same library also stands in for the loader, when a test puts it beside the program.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(LPCWSTR,
                                                                                                   LPWSTR* version) {
    if (!version) return E_POINTER;
    *version = co_text(L"99.0.0.1");
    return S_OK;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    LPCWSTR browser_folder, LPCWSTR user_data_folder, IUnknown* options, EnvironmentCompletedHandler* handler) {
    log_line("loader " + own_path());
    log_line("loader create browser=" + utf8(browser_folder) + " data=" + utf8(user_data_folder) +
             " options=" + (options ? "given" : "null") + " handler=" + (handler ? "given" : "null"));
    return answer(handler);
}
