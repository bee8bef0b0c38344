#pragma once
// Small text rules the dock's parts share. Pure, no windows.h.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

inline constexpr std::string_view kWindowSlotPrefix = "velmoran:window:";

// At most n characters; a longer text keeps n - 1, loses trailing white space and gets "…".
std::string shorten_label(std::string_view text, std::size_t n);

// "velmoran:window:" followed by a signed decimal 64-bit number.
std::optional<std::int64_t> window_slot_handle(std::string_view slot_id);

// The application user model id of a packaged app's id ("shell:AppsFolder\" and the rest, which
// may be empty); none for any other id.
std::optional<std::string> packaged_app_model_id(std::string_view app_id);

// Files handed to a program: each one quoted the way the Windows command-line parser reads it
// back, joined with one space.
std::string open_with_files_arguments(const std::vector<std::string>& files);

}  // namespace vm
