/*
 * Holds the decisions about icons and app lists that need no system calls: converting Base64,
 * recognising and naming an icon file, merging ids into a list, drawing a preview and testing
 * whether a path lies in a folder. The functions share no state and work only on their arguments.
 */
#include "icon_data.h"

#include <algorithm>

#include "imaging/icon.h"
#include "imaging/resample.h"
#include "shell/program_icons_record.h"

namespace vm {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64_value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool is_ascii_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

char fold(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

}  // namespace

std::string base64_encode(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Three bytes form a 24-bit number that is read as four 6-bit indexes: 4D 61 6E gives 19, 22,
    // 5, 46, or "TWFu".
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const size_t rest = bytes.size() - i;
    // One byte left over fills two letters, the second padded with zero bits: 4D gives "TQ==".
    if (rest == 1) {
        const uint32_t v = uint32_t(bytes[i]) << 16;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<std::vector<uint8_t>> base64_decode(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (char c : text)
        if (!is_ascii_space(static_cast<unsigned char>(c))) s += c;
    // At most two closing "=" are removed. One that remains has no value in base64_value and fails
    // the decoding.
    if (s.size() >= 2 && s.ends_with("==")) {
        s.resize(s.size() - 2);
    } else if (!s.empty() && s.back() == '=') {
        s.pop_back();
    }
    // A single letter left over carries 6 bits, too few for a byte.
    if (s.size() % 4 == 1) return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(s.size() / 4 * 3 + 2);
    uint32_t acc = 0;
    int bits = 0;
    for (char c : s) {
        const int v = base64_value(static_cast<unsigned char>(c));
        if (v < 0) return std::nullopt;
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        // Fewer than 8 bits stay in acc after each step, so it cannot overflow. "TQ" brings 12
        // bits: the top 8 become 4D and the last 4 are dropped unchecked.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t(acc >> bits));
            acc &= (1u << bits) - 1;
        }
    }
    return out;
}

// The leading bytes decide, not a file name or a claimed type; data too short for a signature is
// None.
IconKind icon_kind(std::span<const uint8_t> bytes) {
    static constexpr uint8_t png[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (bytes.size() >= 8 && std::equal(png, png + 8, bytes.begin())) return IconKind::Png;
    if (bytes.size() >= 4 && bytes[0] == 'i' && bytes[1] == 'c' && bytes[2] == 'n' && bytes[3] == 's') return IconKind::Icns;
    return IconKind::None;
}

std::string icon_file_name(std::string_view app_id, uint64_t unix_ms, IconKind kind) {
    std::vector<uint8_t> key(app_id.begin(), app_id.end());
    // This byte is part of what is hashed, so names change if it is left out.
    key.push_back(0xFF);
    const uint64_t hash = siphash13(key);
    char hex[17];
    // The highest four bits come first, and leading zeros are kept so the hash always fills 16
    // digits.
    for (int i = 0; i < 16; ++i) hex[i] = "0123456789abcdef"[(hash >> (60 - 4 * i)) & 15];
    hex[16] = 0;
    return std::string(hex) + "-" + std::to_string(unix_ms) + (kind == IconKind::Icns ? ".icns" : ".png");
}

bool ascii_case_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

std::vector<std::string> dock_app_ids(const Config& config, std::string_view explorer,
                                      const std::vector<std::string>& running) {
    // These two go in without the duplicate check; a later pin or running app that spells either
    // in another letter case is then skipped.
    std::vector<std::string> ids{std::string(kStartAppId), std::string(explorer)};
    auto add = [&](const std::string& id) {
        for (const std::string& have : ids)
            if (ascii_case_equal(have, id)) return;
        ids.push_back(id);
    };
    for (const std::string& id : config.pinned) add(id);
    for (const std::string& id : running) add(id);
    for (const std::string& id : config.recent) add(id);
    for (const std::string& id : config.secondDock.pinned) add(id);
    for (const auto& [id, path] : config.iconOverrides) add(id);
    return ids;
}

std::vector<std::string> main_pin_ids(const Config& config, std::string_view explorer) {
    std::vector<std::string> ids;
    for (const std::string& id : config.pinned)
        if (!ascii_case_equal(id, explorer)) ids.push_back(id);
    return ids;
}

BgraBitmap override_preview(const std::vector<RgbaImage>& images) {
    const RgbaImage framed = frame_icon_content(best_icon_image(images, kPreviewSize));
    // Colour is multiplied by alpha before scaling, so transparent pixels do not tint the edges.
    // The scaled values keep that form and order, which is why they move into the bitmap
    // unchanged.
    const std::vector<float> samples = premultiply_to_bgra(framed);
    RgbaImage scaled = resize_rgba(samples, framed.width, framed.height, kPreviewSize);
    return BgraBitmap{std::move(scaled.pixels), scaled.width, scaled.height};
}

// Both paths are cut into components, so `C:\A` contains `C:\A\x.png` but not `C:\AB\x.png`.
// Letter case must match and `..` is not resolved; callers pass final paths.
bool path_within(std::wstring_view folder, std::wstring_view file) {
    auto parts = [](std::wstring_view p) {
        std::vector<std::wstring_view> out;
        size_t start = 0;
        for (size_t i = 0; i <= p.size(); ++i) {
            if (i == p.size() || p[i] == L'\\' || p[i] == L'/') {
                // Doubled and trailing separators yield no empty component.
                if (i > start) out.push_back(p.substr(start, i - start));
                start = i + 1;
            }
        }
        return out;
    };
    const auto f = parts(folder), p = parts(file);
    // The folder itself does not count as inside, and an empty folder contains nothing.
    if (f.empty() || p.size() <= f.size()) return false;
    return std::equal(f.begin(), f.end(), p.begin());
}

}  // namespace vm
