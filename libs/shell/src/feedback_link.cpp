/*
 * Builds a mailto link whose subject and body carry the product version, percent-encoded byte by
 * byte so the query stays intact.
 */
#include "shell/feedback_link.h"

namespace vm {

std::string percent_encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        // Unsigned first: a UTF-8 byte such as 0xC3 would be negative where char is signed, and c
        // >> 4 would then index before kHex.
        auto c = static_cast<unsigned char>(ch);
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string feedback_mail_link() {
    const std::string subject = std::string("Velmoran feedback (v") + kProductVersion + ")";
    const std::string body = std::string("\r\n\r\n---\r\nVelmoran ") + kProductVersion + " (64-bit)";
    return std::string("mailto:") + kFeedbackAddress + "?subject=" + percent_encode(subject) +
           "&body=" + percent_encode(body);
}

}  // namespace vm
