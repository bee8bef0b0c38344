// A second process for the configuration tests.
//   config_helper update <config path> <prefix> <count> [ready file]
//     <count> locked writes, each appending <prefix><i> to the pins; writes the ready file first.
//   config_helper temp-names <config path> <out file>
//     blocks the name of its second temporary file with a folder, saves three times and
//     writes "<pid> <result> <result> <result>" (ok or io) to the out file.
#include <windows.h>

#include <cstdio>
#include <string>

#include "base/text.h"
#include "config/config.h"

namespace {

bool write_file(const std::wstring& path, const std::string& text) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD n = 0;
    bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr) && n == text.size();
    CloseHandle(h);
    return ok;
}

int run_update(const std::wstring& path, const std::wstring& prefix, int count, const std::wstring& ready) {
    if (!ready.empty() && !write_file(ready, "ready")) return 3;
    std::string id = vm::wide_to_utf8(prefix);
    for (int i = 0; i < count; ++i) {
        auto r = vm::update_config_at(path, [&](vm::Config& c) { c.pinned.push_back(id + std::to_string(i)); });
        if (!r.ok()) {
            fprintf(stderr, "%s\n", r.error().full().c_str());
            return 2;
        }
    }
    return 0;
}

int run_temp_names(const std::wstring& path, const std::wstring& out) {
    DWORD pid = GetCurrentProcessId();
    std::wstring blocked = vm::config_temp_path(path, pid, 1);
    if (auto r = vm::save_config(path, vm::Config::defaults()); !r.ok()) return 3;  // counter 0
    // From here on the folder exists; the counter now stands at 1.
    if (!CreateDirectoryW(blocked.c_str(), nullptr)) return 4;
    std::string line = std::to_string(pid) + " ok";
    for (int i = 0; i < 2; ++i) {
        auto r = vm::save_config(path, vm::Config::defaults());
        line += r.ok() ? " ok" : " io";
    }
    return write_file(out, line) ? 0 : 5;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 5 && std::wstring(argv[1]) == L"update")
        return run_update(argv[2], argv[3], _wtoi(argv[4]), argc >= 6 ? argv[5] : L"");
    if (argc == 4 && std::wstring(argv[1]) == L"temp-names") return run_temp_names(argv[2], argv[3]);
    fprintf(stderr, "usage: config_helper update|temp-names ...\n");
    return 1;
}
