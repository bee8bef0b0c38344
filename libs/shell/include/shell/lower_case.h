#pragma once
// Unicode lower case of whole texts, as app ids made from paths need it (no windows.h).
#include <string>
#include <string_view>

namespace vm {

// Full Unicode lower-case mapping of UTF-8 text (U+0130 becomes "i" + U+0307, a word-final
// capital sigma becomes U+03C2). Malformed bytes become U+FFFD.
std::string unicode_lower(std::string_view text);

}  // namespace vm
