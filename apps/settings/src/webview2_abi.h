/*
 * Mirrors the binary layout of WebView2's COM interfaces with abstract structs, so that calls
 * through them land on the right vtable entries. Control passes from the environment to a
 * controller, from there to the web view, and from the web view to its settings and events.
 * Results of asynchronous creation and events come back through Handler objects supplied by the
 * caller. Position is everything: adding, removing or reordering a method shifts each one after
 * it, and the compiler cannot notice.
 */
#pragma once
// The few WebView2 COM interfaces the settings window uses, declared by us (this toolchain has
// no WebView2 SDK). Slots we never call are declared as placeholders so the vtable layout holds.
#include <windows.h>
#include <objidl.h>

namespace vm::wv2 {

// Only the place in the declaration order reserves the slot; n merely makes the name unique and
// records the zero-based index after IUnknown's three methods. The empty parameter list does not
// match the real method, so a placeholder must not be called.
#define VM_WV2_SLOT(n) virtual HRESULT STDMETHODCALLTYPE unused_##n() = 0

// Filled in by the add_ methods to identify a registration. No remove_ method is declared here, so
// a token cannot be handed back through these types.
struct EventRegistrationToken {
    __int64 value;
};

struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
// No methods of its own are declared because a response is only created, passed to put_Response
// and released.
struct ICoreWebView2WebResourceResponse : IUnknown {};

// Getters and setters alternate, so the setters used sit at the odd indexes 1, 3, 13 and 15.
// put_AreHostObjectsAllowed, for example, is index 13, which is vtable entry 16 once IUnknown's
// three are counted.
struct ICoreWebView2Settings : IUnknown {
    VM_WV2_SLOT(0);  // get_IsScriptEnabled
    virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL) = 0;
    VM_WV2_SLOT(2);  // get_IsWebMessageEnabled
    virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL) = 0;
    VM_WV2_SLOT(4);
    VM_WV2_SLOT(5);
    VM_WV2_SLOT(6);
    VM_WV2_SLOT(7);
    VM_WV2_SLOT(8);
    VM_WV2_SLOT(9);
    VM_WV2_SLOT(10);
    VM_WV2_SLOT(11);
    VM_WV2_SLOT(12);
    virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL) = 0;
    VM_WV2_SLOT(14);  // get_IsZoomControlEnabled
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL) = 0;
};

// Methods that follow the last one used can be left out, since they do not move the earlier slots.
// The returned string belongs to the caller, who frees it with CoTaskMemFree.
struct ICoreWebView2WebResourceRequest : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
};

struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;
    VM_WV2_SLOT(1);  // get_Response
    // Supplying a response here answers the request without the network; leaving it unset lets the
    // request go on as usual.
    virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;
};

struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;
    VM_WV2_SLOT(1);  // get_WebMessageAsJson
    // Fails when the page posted something other than a string, so the result has to be checked
    // before the text is used.
    virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* message) = 0;
};

struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    VM_WV2_SLOT(1);
    VM_WV2_SLOT(2);
    VM_WV2_SLOT(3);
    VM_WV2_SLOT(4);  // get_Cancel
    // TRUE stops the navigation before it happens; this works only while the event handler is
    // running.
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
};

struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
    VM_WV2_SLOT(0);  // get_Uri
    VM_WV2_SLOT(1);  // put_NewWindow
    VM_WV2_SLOT(2);  // get_NewWindow
    // TRUE without a new window supplied means the request is dealt with and the runtime opens
    // none.
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};

// Handlers we implement: one Invoke each.
template <class Arg1, class Arg2>
struct Handler : IUnknown {
    // The first slot after IUnknown. For completion handlers a is the outcome and b the created
    // object; for events a is the sender and b the arguments.
    virtual HRESULT STDMETHODCALLTYPE Invoke(Arg1 a, Arg2 b) = 0;
};
using EnvironmentCompletedHandler = Handler<HRESULT, ICoreWebView2Environment*>;
using ControllerCompletedHandler = Handler<HRESULT, ICoreWebView2Controller*>;
using WebResourceRequestedHandler = Handler<ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*>;
using WebMessageReceivedHandler = Handler<ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>;
using NavigationStartingHandler = Handler<ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>;
using NewWindowRequestedHandler = Handler<ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*>;
using AddScriptCompletedHandler = Handler<HRESULT, LPCWSTR>;

// Indexes run from 0 (get_Settings) to 54 (AddWebResourceRequestedFilter). To use another method,
// replace the placeholder with its index by the real signature and leave the neighbours in place.
struct ICoreWebView2 : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
    VM_WV2_SLOT(1);  // get_Source
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
    VM_WV2_SLOT(3);  // NavigateToString
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(NavigationStartingHandler*, EventRegistrationToken*) = 0;
    VM_WV2_SLOT(5);
    VM_WV2_SLOT(6);
    VM_WV2_SLOT(7);
    VM_WV2_SLOT(8);
    VM_WV2_SLOT(9);
    VM_WV2_SLOT(10);
    VM_WV2_SLOT(11);
    VM_WV2_SLOT(12);
    VM_WV2_SLOT(13);
    // Covers navigation inside frames, which add_NavigationStarting does not report.
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(NavigationStartingHandler*, EventRegistrationToken*) = 0;
    VM_WV2_SLOT(15);
    VM_WV2_SLOT(16);
    VM_WV2_SLOT(17);
    VM_WV2_SLOT(18);
    VM_WV2_SLOT(19);
    VM_WV2_SLOT(20);
    VM_WV2_SLOT(21);
    VM_WV2_SLOT(22);
    VM_WV2_SLOT(23);
    // The script runs in each new document before the page's own scripts, but not in a document
    // that is already loaded.
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR script, AddScriptCompletedHandler*) = 0;
    VM_WV2_SLOT(25);
    VM_WV2_SLOT(26);
    VM_WV2_SLOT(27);
    VM_WV2_SLOT(28);
    VM_WV2_SLOT(29);  // PostWebMessageAsJson
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR message) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(WebMessageReceivedHandler*, EventRegistrationToken*) = 0;
    VM_WV2_SLOT(32);
    VM_WV2_SLOT(33);
    VM_WV2_SLOT(34);
    VM_WV2_SLOT(35);
    VM_WV2_SLOT(36);
    VM_WV2_SLOT(37);
    VM_WV2_SLOT(38);
    VM_WV2_SLOT(39);
    VM_WV2_SLOT(40);
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(NewWindowRequestedHandler*, EventRegistrationToken*) = 0;
    VM_WV2_SLOT(42);
    VM_WV2_SLOT(43);
    VM_WV2_SLOT(44);
    VM_WV2_SLOT(45);
    VM_WV2_SLOT(46);
    VM_WV2_SLOT(47);
    VM_WV2_SLOT(48);
    VM_WV2_SLOT(49);
    VM_WV2_SLOT(50);
    VM_WV2_SLOT(51);
    // Raised only for addresses that match a filter added with AddWebResourceRequestedFilter, so
    // both calls are needed.
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(WebResourceRequestedHandler*, EventRegistrationToken*) = 0;
    VM_WV2_SLOT(53);
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, int resource_context) = 0;
};

// Joins the web view to its parent window. Indexes 4 to 20 are placeholders, which puts Close at
// 21 and get_CoreWebView2 at 22.
struct ICoreWebView2Controller : IUnknown {
    VM_WV2_SLOT(0);  // get_IsVisible
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;
    VM_WV2_SLOT(2);  // get_Bounds
    // The rectangle is passed by value, in coordinates of the parent's client area.
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
    VM_WV2_SLOT(4);
    VM_WV2_SLOT(5);
    VM_WV2_SLOT(6);
    VM_WV2_SLOT(7);
    VM_WV2_SLOT(8);
    VM_WV2_SLOT(9);
    VM_WV2_SLOT(10);
    VM_WV2_SLOT(11);
    VM_WV2_SLOT(12);
    VM_WV2_SLOT(13);
    VM_WV2_SLOT(14);
    VM_WV2_SLOT(15);
    VM_WV2_SLOT(16);
    VM_WV2_SLOT(17);
    VM_WV2_SLOT(18);
    VM_WV2_SLOT(19);
    VM_WV2_SLOT(20);
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) = 0;
};

struct ICoreWebView2Environment : IUnknown {
    // Returns once the work has begun; the controller itself arrives later through the handler.
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parent, ControllerCompletedHandler*) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                                                LPCWSTR headers,
                                                                ICoreWebView2WebResourceResponse** response) = 0;
};

#undef VM_WV2_SLOT

// The loader's entry point.
using CreateEnvironmentFn = HRESULT(STDAPICALLTYPE*)(LPCWSTR browser_folder, LPCWSTR user_data_folder,
                                                      IUnknown* options, EnvironmentCompletedHandler* handler);
using AvailableVersionFn = HRESULT(STDAPICALLTYPE*)(LPCWSTR browser_folder, LPWSTR* version);

// Interface ids that the runtime may ask a handler for through QueryInterface. Each must go with
// the handler alias of the same name, or the handler answers E_NOINTERFACE for the id that is
// wanted.
inline constexpr IID kIidEnvironmentCompleted = {0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
inline constexpr IID kIidControllerCompleted = {0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
inline constexpr IID kIidWebMessageReceived = {0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
inline constexpr IID kIidWebResourceRequested = {0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
inline constexpr IID kIidNavigationStarting = {0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
inline constexpr IID kIidNewWindowRequested = {0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
inline constexpr IID kIidAddScriptCompleted = {0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};

}  // namespace vm::wv2
