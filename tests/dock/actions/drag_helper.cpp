// Drags a file list or a text over the screen with DoDragDrop, the pointer driven by SendInput:
//   drag_helper file|text <value> <from-x> <from-y> <to-x> <to-y> [copy] [then <x> <y>]
// (for `file`, several paths separated by '|'; `copy`: the source allows only a copy; `then`: once
// the target offered an effect at <to>, the pointer jumps to <x> <y> and the source drops there at
// its very next check, before the target had a chance to answer for that point)
// Ends with 100 + the effect the target answered when the drop happened, 1 when the drag was
// cancelled, 2 or 3 on bad arguments or no OLE, 4 when its own press never came. Every change of
// the offered effect goes to stderr.
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/drop_data.h"

using namespace vm;

namespace {

class Source final : public ComObject<IDropSource> {
public:
    Source() : ComObject(IID_IDropSource) {}
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) noexcept override {
        if (escape) return DRAGDROP_S_CANCEL;
        // A jump: this check moves the pointer (OLE has read it already), the next one drops with
        // the pointer at its new place.
        if (jumped_) return DRAGDROP_S_DROP;
        if (jump_) {
            SetCursorPos(jump_to_.x, jump_to_.y);
            std::fprintf(stderr, "jumped to %ld,%ld\n", jump_to_.x, jump_to_.y);
            jumped_ = true;
            return S_OK;
        }
        if (!(keys & MK_LBUTTON)) return DRAGDROP_S_DROP;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) noexcept override {
        if (effect != last_.exchange(effect)) {
            POINT p{};
            GetCursorPos(&p);
            std::fprintf(stderr, "effect %lu at %ld,%ld\n", effect, p.x, p.y);
        }
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }
    DWORD offered() const { return last_; }
    // Asked from another thread; the drag's own thread does the jump.
    void jump(POINT to) {
        jump_to_ = to;
        jump_ = true;
    }

private:
    std::atomic<DWORD> last_{DWORD(-1)};
    POINT jump_to_{};
    std::atomic<bool> jump_{false};
    bool jumped_ = false;
};

void mouse(DWORD flags) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    SendInput(1, &in, sizeof(in));
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 7) return 2;
    const bool copy_only = argc > 7 && std::wcscmp(argv[7], L"copy") == 0;
    const int more = copy_only ? 8 : 7;
    const bool then = argc == more + 3 && std::wcscmp(argv[more], L"then") == 0;
    if (argc != more && !then) return 2;
    const POINT jump_to = then ? POINT{_wtoi(argv[more + 1]), _wtoi(argv[more + 2])} : POINT{};
    const DWORD allowed = copy_only ? DROPEFFECT_COPY : DROPEFFECT_COPY | DROPEFFECT_LINK | DROPEFFECT_MOVE;
    const bool files = std::wcscmp(argv[1], L"file") == 0;
    const int fx = _wtoi(argv[3]), fy = _wtoi(argv[4]), tx = _wtoi(argv[5]), ty = _wtoi(argv[6]);
    if (FAILED(OleInitialize(nullptr))) return 3;
    // Several files are given as one argument, separated by '|'.
    std::vector<std::wstring> paths;
    for (std::wstring_view rest = argv[2];;) {
        const size_t bar = rest.find(L'|');
        paths.emplace_back(rest.substr(0, bar));
        if (bar == std::wstring_view::npos) break;
        rest.remove_prefix(bar + 1);
    }
    test::DropData* data = files ? test::DropData::files(paths) : test::DropData::text(argv[2]);
    auto* source = new Source;

    // A window of ours under the start point takes the press, so this thread's key state has the
    // button down when the drag starts (as in a real drag source). A tool window: no taskbar item of
    // its own that would change the dock under the drag.
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"DragHelperSource";
    RegisterClassW(&wc);
    HWND own = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, L"src", WS_POPUP | WS_VISIBLE,
                               fx - 20, fy - 20, 40, 40, nullptr, nullptr, wc.hInstance, nullptr);
    SetForegroundWindow(own);
    // On a loaded machine X may show the window only after the press was sent: that press went to
    // whatever lay there before. It comes up again and goes down once more until the window has it.
    bool pressed = false;
    for (int tries = 0; tries < 40 && !pressed; ++tries) {
        if (tries > 0) mouse(MOUSEEVENTF_LEFTUP);
        SetCursorPos(fx, fy);
        mouse(MOUSEEVENTF_LEFTDOWN);
        const ULONGLONG until = GetTickCount64() + 500;
        for (ULONGLONG now = GetTickCount64(); !pressed && now < until; now = GetTickCount64()) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(until - now), QS_ALLINPUT);
            for (MSG msg; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);) {
                DispatchMessageW(&msg);
                if (msg.message == WM_LBUTTONDOWN && msg.hwnd == own) {
                    pressed = true;
                    break;
                }
            }
        }
    }
    if (!pressed) {
        std::fprintf(stderr, "the press never reached the source window\n");
        return 4;
    }
    std::thread mover([&] {
        // The pointer walks to the target in small steps, rests there, then lets go.
        Sleep(300);
        for (int i = 1; i <= 20; ++i) {
            SetCursorPos(fx + (tx - fx) * i / 20, fy + (ty - fy) * i / 20);
            mouse(MOUSEEVENTF_MOVE);
            Sleep(50);
        }
        // It rests on the target until the target offered one effect for half a second (a text is
        // offered none: it rests the whole while), as a user waits for the cursor to settle.
        DWORD seen = DWORD(-1);
        int same = 0;
        for (int i = 0; i < 80 && (i < 10 || same < 5 || seen == DROPEFFECT_NONE); ++i) {
            const DWORD now = source->offered();
            same = now == seen ? same + 1 : 0;
            seen = now;
            SetCursorPos(tx, ty + (i & 1));  // across the bar: the place along it stays
            mouse(MOUSEEVENTF_MOVE);
            Sleep(100);
        }
        if (then) {
            std::fprintf(stderr, "jumping, offered %lu\n", source->offered());
            source->jump(jump_to);
            return;
        }
        std::fprintf(stderr, "released, offered %lu\n", source->offered());
        mouse(MOUSEEVENTF_LEFTUP);
    });
    DWORD effect = DROPEFFECT_NONE;
    HRESULT hr = DoDragDrop(data, source, allowed, &effect);
    mover.join();
    // A jump dropped with the button still down: it comes up over our own window, not the target's.
    if (then) {
        SetCursorPos(fx, fy);
        mouse(MOUSEEVENTF_LEFTUP);
    }
    source->Release();
    data->Release();
    DestroyWindow(own);
    OleUninitialize();
    return hr == DRAGDROP_S_DROP ? int(100 + effect) : 1;
}
