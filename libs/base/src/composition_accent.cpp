/*
 * Refuses the accent on build 17133 itself or an unread version.
 */
#include "base/composition_accent.h"

namespace vm {

bool accent_allowed(bool entry_found, bool version_read, std::uint32_t build) {
    return entry_found && version_read && build > 17133;
}

}  // namespace vm
