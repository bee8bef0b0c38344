#pragma once
// The program-icon cache's file names and records (no windows.h).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/program_icons.h"

namespace vm {

// SipHash-1-3 with both keys 0.
uint64_t siphash13(std::span<const uint8_t> bytes);
// "<16 hex digits>-<size>.bin" of the key text id + "|" + variant.
std::string program_icon_file_name(std::string_view id, std::string_view variant, uint32_t size);

inline constexpr uint64_t kIconRecordHeader = 24;
// The largest record the cache accepts for a size; bigger files are rebuilt, never read.
uint64_t max_icon_record_size(uint32_t size);

std::vector<uint8_t> build_icon_record(uint64_t stamp, const AppInfo& info);
// The record's contents when it is valid for the stamp.
std::optional<AppInfo> parse_icon_record(std::span<const uint8_t> bytes, uint64_t stamp);

// The stamp of an id without a file time: the day number.
uint64_t day_stamp(uint64_t unix_seconds);

// The name rules after a description or shell name was found: trimmed, trailing ".exe" removed.
std::string clean_display_name(std::wstring_view text);
// The last component of a path without its last extension; empty when there is none.
std::wstring path_stem(std::wstring_view path);

}  // namespace vm
