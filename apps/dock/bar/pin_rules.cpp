/*
 * Sorts look-up errors into gone or undecided, and collects the pins whose check reports them
 * gone. The check is passed in, so choosing the pins needs no file access here.
 */
#include "bar/pin_rules.h"

namespace vm {

PinTarget pin_target_from_error(std::uint32_t e) {
    constexpr std::uint32_t kFileNotFound = 2, kPathNotFound = 3;
    // The same two as HRESULTs (FACILITY_WIN32).
    constexpr std::uint32_t kHrFileNotFound = 0x80070002u, kHrPathNotFound = 0x80070003u;
    if (e == kFileNotFound || e == kPathNotFound || e == kHrFileNotFound || e == kHrPathNotFound)
        return PinTarget::Missing;
    return PinTarget::Unknown;
}

std::vector<std::string> pins_to_prune(const std::vector<std::string>& pinned,
                                       const std::function<PinTarget(const std::string&)>& check) {
    std::vector<std::string> out;
    for (const auto& id : pinned)
        if (check(id) == PinTarget::Missing) out.push_back(id);
    return out;
}

bool is_path_pin(const std::string& id) {
    // Setting bit 0x20 folds ASCII capitals, so "C:\" and "c:/" both pass while a bare "c:" does
    // not.
    if (id.size() >= 3 && ((id[0] | 0x20) >= 'a' && (id[0] | 0x20) <= 'z') && id[1] == ':' &&
        (id[2] == '\\' || id[2] == '/'))
        return true;
    // Device prefixes such as "\\?\" and "\\.\" are not taken as server paths.
    return id.size() > 2 && id[0] == '\\' && id[1] == '\\' && id[2] != '?' && id[2] != '.';
}

}  // namespace vm
