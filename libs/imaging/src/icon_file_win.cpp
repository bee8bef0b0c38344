// Reading a user's icon file. Only a regular disk file is read, and never more than the limit:
// a device, a pipe or an endless file cannot make the dock or the settings program read on.
#include <windows.h>

#include <algorithm>

#include "base/win.h"
#include "imaging/icon.h"

namespace vm {
namespace {

IconFileError access_error(DWORD code) {
    IconFileError e;
    e.kind = IconFileError::Kind::FileAccess;
    e.code = code;
    e.system_text = system_message(code);
    if (e.system_text.empty()) e.system_text = "error " + std::to_string(code);
    return e;
}

}  // namespace

Result<std::vector<uint8_t>, IconFileError> read_icon_file(const std::wstring& path) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return access_error(GetLastError());
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return access_error(ERROR_INVALID_FUNCTION);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info)) return access_error(GetLastError());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return access_error(ERROR_ACCESS_DENIED);
    const uint64_t size = uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    if (size > kMaxIconFileBytes) return IconFileError{IconFileError::Kind::TooLarge, {}, 0, {}};

    // Up to one byte more than the limit, so a file that grew meanwhile is still caught.
    std::vector<uint8_t> bytes(static_cast<size_t>(size) + 1);
    size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > kMaxIconFileBytes) break;
            bytes.resize(std::min<size_t>(got * 2, size_t(kMaxIconFileBytes) + 1));
        }
        DWORD n = 0;
        if (!ReadFile(file.get(), bytes.data() + got, DWORD(bytes.size() - got), &n, nullptr))
            return access_error(GetLastError());
        if (n == 0) break;
        got += n;
    }
    if (got > kMaxIconFileBytes) return IconFileError{IconFileError::Kind::TooLarge, {}, 0, {}};
    bytes.resize(got);
    bytes.shrink_to_fit();
    return bytes;
}

Result<std::vector<RgbaImage>, IconFileError> load_icon_file(const std::wstring& path) {
    auto bytes = read_icon_file(path);
    if (!bytes) return bytes.error();
    auto images = load_icon_image(bytes.value());
    if (!images) return IconFileError{IconFileError::Kind::Imaging, {}, 0, images.error()};
    return std::move(images.value());
}

}  // namespace vm
