#pragma once
// The WebView2 runtime as the settings window reaches it: through the loader library when one
// stands beside the program, else through the client library of the newest installed
// Evergreen runtime, which we find ourselves (Windows ships no loader).
#include <windows.h>

#include <memory>
#include <string>

#include "base/result.h"
#include "webview2_abi.h"

namespace vm::wv2 {

class WebView2Runtime {
public:
    virtual ~WebView2Runtime() = default;
    // The runtime's version, as the loader's GetAvailableCoreWebView2BrowserVersionString says it.
    virtual const std::wstring& version() const = 0;
    // Starts creating the environment; `done` is called later on this thread.
    virtual HRESULT create_environment(LPCWSTR data_folder, IUnknown* options, EnvironmentCompletedHandler* done) = 0;
};

// The loader beside the program (or on the system's search path) when it knows a runtime, else
// the installed runtime; an error whose cause names what was missing when there is neither.
Result<std::unique_ptr<WebView2Runtime>> find_webview2_runtime();

}  // namespace vm::wv2
