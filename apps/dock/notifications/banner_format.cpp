// windows-banners.json: its exact layout and a strict reader.
#include "notifications/banner_hiding.h"

#include <cctype>

#include "base/text.h"

namespace vm {

namespace {

constexpr std::string_view kSkippedPrefixes[] = {
    "windows.systemtoast.",
    "microsoft.windows.sechealthui",
    "microsoft.sechealthui",
    "windows.defender",
    "microsoft.windows.defender",
    "microsoft.windows.shellexperiencehost",
    "microsoft.windows.cortana",
    "windows.immersivecontrolpanel",
};

void put_string(std::string& out, std::string_view s) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case 8: out += "\\b"; break;
            case 9: out += "\\t"; break;
            case 10: out += "\\n"; break;
            case 12: out += "\\f"; break;
            case 13: out += "\\r"; break;
            default:
                if (c < 32) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}
    void space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }
    bool eat(char c) {
        space();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool at_end() {
        space();
        return i_ == s_.size();
    }
    bool hex4(std::uint32_t& v) {
        if (i_ + 4 > s_.size()) return false;
        v = 0;
        for (int k = 0; k < 4; ++k) {
            char c = s_[i_++];
            if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
            v = v * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
        }
        return true;
    }
    std::optional<std::string> string() {
        if (!eat('"')) return std::nullopt;
        std::string out;
        while (i_ < s_.size()) {
            unsigned char c = static_cast<unsigned char>(s_[i_++]);
            if (c == '"') return is_valid_utf8(out) ? std::optional(out) : std::nullopt;
            if (c < 32) return std::nullopt;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (i_ >= s_.size()) return std::nullopt;
            char e = s_[i_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    std::uint32_t cp = 0;
                    if (!hex4(cp)) return std::nullopt;
                    if (cp >= 0xD800 && cp < 0xDC00) {
                        std::uint32_t low = 0;
                        if (i_ + 2 > s_.size() || s_[i_] != '\\' || s_[i_ + 1] != 'u') return std::nullopt;
                        i_ += 2;
                        if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return std::nullopt;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp < 0xE000) {
                        return std::nullopt;
                    }
                    append_utf8(out, static_cast<char32_t>(cp));
                    break;
                }
                default: return std::nullopt;
            }
        }
        return std::nullopt;
    }
    // null, or a whole number 0..4294967295 written in digits.
    std::optional<std::optional<std::uint32_t>> value() {
        space();
        if (s_.substr(i_, 4) == "null") {
            i_ += 4;
            return std::optional<std::uint32_t>{};
        }
        std::size_t start = i_;
        std::uint64_t v = 0;
        while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
            v = v * 10 + static_cast<std::uint64_t>(s_[i_++] - '0');
            if (v > 0xFFFFFFFFull) return std::nullopt;
        }
        if (i_ == start) return std::nullopt;
        if (i_ - start > 1 && s_[start] == '0') return std::nullopt;
        if (i_ < s_.size() && (s_[i_] == '.' || s_[i_] == 'e' || s_[i_] == 'E')) return std::nullopt;
        return std::optional<std::uint32_t>(static_cast<std::uint32_t>(v));
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;
};

}  // namespace

std::string format_banner_backup(const BannerBackup& backup) {
    std::string out = "{\n";
    bool first = true;
    for (const auto& [key, value] : backup) {
        if (!first) out += ",\n";
        first = false;
        out += "  ";
        put_string(out, key);
        out += ": ";
        out += value ? std::to_string(*value) : "null";
    }
    out += "\n}";
    return out;
}

std::optional<BannerBackup> parse_banner_backup(std::string_view text) {
    Reader r(text);
    BannerBackup out;
    if (!r.eat('{')) return std::nullopt;
    if (!r.eat('}')) {
        for (;;) {
            auto key = r.string();
            if (!key || !r.eat(':')) return std::nullopt;
            auto value = r.value();
            if (!value) return std::nullopt;
            out[*key] = *value;
            if (r.eat(',')) continue;
            if (r.eat('}')) break;
            return std::nullopt;
        }
    }
    if (!r.at_end()) return std::nullopt;
    return out;
}

bool banner_key_skipped(std::string_view key) {
    if (key.empty() || key.find('\\') != std::string_view::npos) return true;
    const std::string lower = ascii_lower(key);
    for (std::string_view p : kSkippedPrefixes)
        if (lower.rfind(p, 0) == 0) return true;
    return false;
}

}  // namespace vm
