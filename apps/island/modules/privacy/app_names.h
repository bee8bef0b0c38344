#pragma once
// The name shown for an application found in the camera and microphone consent store.
#include <string>

// `keyName` is a package family name or an executable path with "#" for every backslash.
std::wstring FriendlyAppName(const std::wstring& keyName);
