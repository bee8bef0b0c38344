/*
 * Builds a folder name from process id, tick count and a shared counter, so parallel tests don't
 * collide, and deletes the tree through the shell.
 */
#include "support/temp_dir.h"

#include <windows.h>
#include <shellapi.h>

#include <atomic>

namespace vm::test {

TempDir::TempDir(const wchar_t* tag) {
    static std::atomic<int> counter{0};
    wchar_t base[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, base);
    path_ = std::wstring(base) + tag + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(++counter);
    CreateDirectoryW(path_.c_str(), nullptr);
}

TempDir::~TempDir() {
    // pFrom is a list ended by two nulls: this one and the one c_str() adds.
    std::wstring from = path_ + L'\0';
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;  // no FOF_ALLOWUNDO: never into the host's trash
    SHFileOperationW(&op);
}

}  // namespace vm::test
