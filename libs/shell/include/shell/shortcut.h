#pragma once
// Target of a shell link (.lnk) file.
#include <optional>
#include <string>
#include <string_view>

namespace vm {

// The file-system path a shortcut points at (UTF-8), or none when the link cannot be loaded,
// points at a shell object without a path, or has an empty target. COM must be initialised.
std::optional<std::string> resolve_shortcut(std::string_view path);

}  // namespace vm
