#pragma once
// Whether an application uses the camera or the microphone now, read from the consent store
// Windows keeps in the registry (read only; no device is opened).
#include <windows.h>

#include <string>

// The store's key under HKCU and HKLM, followed by the capability name.
inline constexpr wchar_t kConsentStorePath[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\";

// QueryCapabilityInUse over another store key (tests point it at keys of their own).
bool QueryCapabilityInUseAt(const std::wstring& storePath, const wchar_t* capability, std::wstring& appName);
// The first application in use under an open capability key; names it when appName is empty.
bool ScanCapabilityConsent(std::wstring& appName, HKEY capabilityKey);
// Started using the capability and has not stopped since.
bool IsCapabilityInUse(HKEY appKey);
