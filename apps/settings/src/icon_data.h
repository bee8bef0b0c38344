#pragma once
// The pure rules of the app lists and the user's icon files: Base64, the kind and name of a
// stored icon, the order of the app list and the preview picture. No windows.h.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "imaging/image.h"

namespace vm {

inline constexpr std::string_view kStartAppId = "velmoran:start";
inline constexpr std::string_view kPngDataUrlPrefix = "data:image/png;base64,";
inline constexpr uint32_t kPreviewSize = 64;

// Standard alphabet, "=" padding, no line breaks.
std::string base64_encode(std::span<const uint8_t> bytes);
// Standard alphabet read leniently: white space anywhere and missing padding are accepted;
// any other foreign byte (the URL-safe letters, "=" inside) fails.
std::optional<std::vector<uint8_t>> base64_decode(std::string_view text);

enum class IconKind { None, Png, Icns };
IconKind icon_kind(std::span<const uint8_t> bytes);
// "<16 hex digits of the id's hash>-<unix ms>.<png|icns>"
std::string icon_file_name(std::string_view app_id, uint64_t unix_ms, IconKind kind);

// Same length and the same bytes once A-Z are folded to a-z.
bool ascii_case_equal(std::string_view a, std::string_view b);

// The ids the App Icons page lists: Start, Explorer, then pins, running apps, recents, side
// pins and override keys, each once (the first spelling met wins).
std::vector<std::string> dock_app_ids(const Config& config, std::string_view explorer,
                                      const std::vector<std::string>& running);
// The main dock's pins without Explorer (in any letter case); duplicates kept.
std::vector<std::string> main_pin_ids(const Config& config, std::string_view explorer);

// The 64 x 64 premultiplied preview of a user's icon file's images (never empty input).
BgraBitmap override_preview(const std::vector<RgbaImage>& images);

// True when `file` lies inside `folder` at any depth, comparing whole components.
bool path_within(std::wstring_view folder, std::wstring_view file);

}  // namespace vm
