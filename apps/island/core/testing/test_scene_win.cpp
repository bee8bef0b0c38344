// The test scene of the real island: the file VELMORAN_TEST_SCENE names is applied at start
// and again whenever its time stamp changes; images come from PNG files beside it.
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <mutex>
#include <string>

#include "state/island_shared.h"
#include "testing/test_scene.h"

using Microsoft::WRL::ComPtr;

namespace {

// Applies a scene file to the island's live state and repeats this whenever the file changes.
// ApplyTestSceneIfChanged drives the rest: it gets the path from TestScenePath, compares the
// file's stamp with the last one, reads the text through ReadUtf8 and runs ApplySceneText while
// holding LiveStateMutex. Images named in the scene come back through a callback that joins the
// scene's folder, found by FolderOf, to the name and hands it to LoadPng. The lookup input,
// text-entry flag and owned records are set after the lock is released, as they belong to the UI
// thread.
std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Decodes the first frame into premultiplied BGRA with tightly packed rows. COM must already be
// initialised on the calling thread. Each call in the chain uses the pointer filled by the one
// before it, so their order matters and the first failure ends in null.
SharedPixels LoadPng(const std::wstring& file) {
    ComPtr<IWICImagingFactory> wic;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(wic.GetAddressOf()))) ||
        FAILED(wic->CreateDecoderFromFilename(file.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                              decoder.GetAddressOf())) ||
        FAILED(decoder->GetFrame(0, frame.GetAddressOf())) || FAILED(wic->CreateFormatConverter(converter.GetAddressOf())) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom))) {
        return nullptr;
    }
    UINT w = 0, h = 0;
    converter->GetSize(&w, &h);
    // At the limit of 4096 x 4096 the buffer takes 67,108,864 bytes, so the UINT casts below
    // cannot overflow.
    if (w == 0 || h == 0 || w > 4096 || h > 4096) return nullptr;
    auto image = std::make_shared<BitmapPixels>();
    image->width = w;
    image->height = h;
    image->pixels.resize(size_t(w) * h * 4);
    if (FAILED(converter->CopyPixels(nullptr, w * 4, UINT(image->pixels.size()), image->pixels.data()))) return nullptr;
    return image;
}

std::wstring ReadUtf8(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0 && bytes.size() < (1u << 20)) bytes.append(buffer, got);
    CloseHandle(file);
    // Left in place, the byte order mark would become a character in front of the first field
    // name.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    const int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring text(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), text.data(), n);
    return text;
}

// Written by the UI thread as it applies the file, read by its polls.
SceneRecords OwnedRecords;

}  // namespace

SceneRecords SceneOwnedRecords() { return OwnedRecords; }

const std::wstring& TestScenePath() {
    static const std::wstring path = [] {
        wchar_t buffer[MAX_PATH + 1] = {};
        const DWORD n = GetEnvironmentVariableW(L"VELMORAN_TEST_SCENE", buffer, MAX_PATH + 1);
        return n > 0 && n <= MAX_PATH ? std::wstring(buffer, n) : std::wstring();
    }();
    return path;
}

void ApplyTestSceneIfChanged(double now) {
    const std::wstring& path = TestScenePath();
    if (path.empty()) return;
    // No real stamp is expected to equal this start value, so the first look applies the file.
    static ULONGLONG lastStamp = ~0ull;
    static double lastLook = -1e9;
    if (now - lastLook < 0.2) return;
    lastLook = now;
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info)) return;
    // Mixing in the size also catches a save that keeps the write time but changes the length.
    const ULONGLONG stamp = (ULONGLONG(info.ftLastWriteTime.dwHighDateTime) << 32 | info.ftLastWriteTime.dwLowDateTime) ^
                            info.nFileSizeLow;
    if (stamp == lastStamp) return;
    lastStamp = stamp;
    const std::wstring folder = FolderOf(path);
    SceneContext context;
    context.now = now;
    context.loadImage = [&folder](const std::wstring& file) {
        // "C:\a.png" is taken as it stands, while "cover.png" is looked up beside the scene file.
        const bool absolute = file.size() > 1 && (file[1] == L':' || file[0] == L'\\' || file[0] == L'/');
        return LoadPng(absolute ? file : folder + file);
    };
    const std::wstring text = ReadUtf8(path);
    SceneResult result;
    {
        std::lock_guard guard(LiveStateMutex);
        result = ApplySceneText(text, SharedLiveState(), context);
    }
    OwnedRecords = result.named;
    // Copied only when the scene names such a field, so other scenes leave the typed text alone.
    if (result.lookupInputSet) LookupInput = result.lookupInput;
    if (result.textEntrySet) TextEntryActive = result.textEntry;
    RepaintFlag = true;
}
