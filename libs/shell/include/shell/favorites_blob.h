#pragma once
// Reading the Windows taskbar's pin order out of the Taskband "Favorites" value. Windows does
// not document its layout, so it is only searched for names (no windows.h).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

inline constexpr uint64_t kNoPinPosition = UINT64_MAX;

struct PinCandidate {
    uint64_t position = kNoPinPosition;  // byte offset in the blob
    std::string app_id;
};

// A shortcut file name ending in ".lnk" (any case); ".lnk" alone has no extension.
bool is_shortcut_file_name(std::string_view name);

// First byte offset (any alignment) of the name, ASCII letters lower-cased, as UTF-16LE in the
// ASCII-lower-cased blob; kNoPinPosition when absent or when the name is not valid UTF-8.
uint64_t shortcut_name_position(std::span<const uint8_t> blob, std::string_view file_name);

// family-name "_" 13-character publisher id "!" application id.
bool is_aumid_run(std::string_view run);

// Packaged pins: runs of id characters read as UTF-16LE from byte 0 and from byte 1, kept when
// they are application user model ids; ordered by position.
std::vector<PinCandidate> packaged_pin_candidates(std::span<const uint8_t> blob);

// Desktop then packaged candidates ordered by position (stable), repeats dropped.
std::vector<std::string> order_taskbar_pins(std::vector<PinCandidate> desktop, std::vector<PinCandidate> packaged);

}  // namespace vm
