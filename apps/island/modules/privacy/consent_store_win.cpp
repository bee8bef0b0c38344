/*
 * Walks the consent store's registry keys to find the first application whose start time is set
 * and whose stop time is zero. A query tries the user's hive and then the machine's, and each scan
 * goes through the app subkeys, stepping one level deeper for desktop programs. The first hit ends
 * the walk, and its key name becomes the display name unless the caller already has one.
 */
#include "privacy/consent_store.h"

#include <cstdint>

#include "module_services.h"
#include "privacy/app_names.h"

namespace {

// The 64-bit view is asked for explicitly, so a 32-bit process would read the same keys.
constexpr REGSAM kAccess = KEY_READ | KEY_WOW64_64KEY;

// A REG_QWORD of 8 bytes; anything else counts as absent.
bool ReadQword(HKEY key, const wchar_t* name, std::uint64_t& value) {
    DWORD type = 0, size = sizeof(value);
    value = 0;
    // The size passed in is the room available, so a value longer than 8 bytes fails here instead
    // of overrunning.
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS) return false;
    return type == REG_QWORD && size == 8;
}

// Calls `visit` with each subkey that opens, until it returns true; true then.
template <class Visit>
bool ForEachSubkey(HKEY key, Visit visit) {
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD size = 256;
        if (RegEnumKeyExW(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return false;
        HKEY sub = nullptr;
        // A subkey that cannot be opened is passed over, so one denied key does not hide the apps
        // after it.
        if (RegOpenKeyExW(key, name, 0, kAccess, &sub) != ERROR_SUCCESS) continue;
        // The handle is closed right after the visit, so a visitor must not keep it.
        const bool hit = visit(std::wstring(name, size), sub);
        RegCloseKey(sub);
        if (hit) return true;
    }
}

bool ScanRoot(HKEY root, const std::wstring& path, std::wstring& appName) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, kAccess, &key) != ERROR_SUCCESS) return false;
    const bool found = ScanCapabilityConsent(appName, key);
    RegCloseKey(key);
    return found;
}

}  // namespace

bool IsCapabilityInUse(HKEY appKey) {
    std::uint64_t stop = 0, start = 0;
    // A missing stop time counts as not in use; only a stop time that is present and zero goes on
    // to the start time.
    if (!ReadQword(appKey, L"LastUsedTimeStop", stop) || stop != 0) return false;
    return ReadQword(appKey, L"LastUsedTimeStart", start) && start != 0;
}

bool ScanCapabilityConsent(std::wstring& appName, HKEY capabilityKey) {
    return ForEachSubkey(capabilityKey, [&](const std::wstring& name, HKEY app) {
        // Desktop programs sit one level down, under this key. When none of them is in use the
        // inner walk returns false and the outer one continues with the remaining packages.
        if (_wcsicmp(name.c_str(), L"NonPackaged") == 0) {
            return ForEachSubkey(app, [&](const std::wstring& exe, HKEY exeKey) {
                if (!IsCapabilityInUse(exeKey)) return false;
                if (appName.empty()) appName = FriendlyAppName(exe);
                return true;
            });
        }
        if (!IsCapabilityInUse(app)) return false;
        if (appName.empty()) appName = FriendlyAppName(name);
        return true;
    });
}

bool QueryCapabilityInUseAt(const std::wstring& storePath, const wchar_t* capability, std::wstring& appName) {
    const std::wstring path = storePath + capability;
    return ScanRoot(HKEY_CURRENT_USER, path, appName) || ScanRoot(HKEY_LOCAL_MACHINE, path, appName);
}

bool QueryCapabilityInUse(const wchar_t* capability, std::wstring& appName) {
    return QueryCapabilityInUseAt(kConsentStorePath, capability, appName);
}
