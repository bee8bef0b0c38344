/*
 * Defines the cache record for one program's name and icon: its file name, its size limit, and how
 * it is written and read back. build_icon_record and parse_icon_record share one little-endian
 * layout and must change together. The stamp ties a record to the state it was made from; another
 * stamp makes it a miss. The text helpers at the end prepare the names that go into records.
 */
#include "shell/program_icons_record.h"

#include <cstdio>
#include <cstring>

#include "base/text.h"

namespace vm {
namespace {

uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

void sip_round(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3) {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
}

// Needs n <= 8; n = 0 gives 0.
uint64_t le64(const uint8_t* p, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= uint64_t(p[i]) << (8 * i);
    return v;
}

void put_le(std::vector<uint8_t>& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// The longest name a record can carry: the longest Windows text, 32,767 UTF-16 units at
// up to 3 UTF-8 bytes each.
constexpr uint64_t kMaxNameBytes = 32767ull * 3;

bool is_unicode_space(wchar_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

}  // namespace

// SipHash with one round for each 8-byte word and three at the end. The results name files on
// disk, so any change here orphans the existing cache.
uint64_t siphash13(std::span<const uint8_t> bytes) {
    uint64_t v0 = 0x736f6d6570736575ull, v1 = 0x646f72616e646f6dull;
    uint64_t v2 = 0x6c7967656e657261ull, v3 = 0x7465646279746573ull;
    const size_t whole = bytes.size() / 8 * 8;
    for (size_t i = 0; i < whole; i += 8) {
        const uint64_t m = le64(bytes.data() + i, 8);
        v3 ^= m;
        sip_round(v0, v1, v2, v3);
        v0 ^= m;
    }
    // The last word holds the length's low byte on top and the 0 to 7 left-over bytes below: 11
    // bytes give 0x0B in the top byte and three data bytes.
    const uint64_t last = uint64_t(bytes.size() & 0xFF) << 56 | le64(bytes.data() + whole, bytes.size() - whole);
    v3 ^= last;
    sip_round(v0, v1, v2, v3);
    v0 ^= last;
    v2 ^= 0xFF;
    for (int i = 0; i < 3; ++i) sip_round(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

std::string program_icon_file_name(std::string_view id, std::string_view variant, uint32_t size) {
    std::vector<uint8_t> key(id.begin(), id.end());
    // The separator keeps "ab" with "c" apart from "a" with "bc", which would otherwise hash
    // alike.
    key.push_back('|');
    key.insert(key.end(), variant.begin(), variant.end());
    key.push_back(0xFF);
    char name[64];
    std::snprintf(name, sizeof name, "%016llx-%u.bin", static_cast<unsigned long long>(siphash13(key)), size);
    return name;
}

uint64_t max_icon_record_size(uint32_t size) {
    // Sizes below 256 get the limit for 256, so a picture larger than requested still fits: 256 x
    // 256 x 4 = 262,144 bytes of pixels.
    const uint64_t side = size > 256 ? size : 256;
    return kIconRecordHeader + kMaxNameBytes + side * side * 4;
}

// The fields before the name take 4 + 8 + 4 + 4 + 4 = 24 bytes, and kIconRecordHeader must agree.
// The pixel length is not stored; the parser derives it from width and height.
std::vector<uint8_t> build_icon_record(uint64_t stamp, const AppInfo& info) {
    std::vector<uint8_t> out;
    out.reserve(kIconRecordHeader + info.name.size() + info.icon.pixels.size());
    for (char c : {'W', 'D', 'I', '1'}) out.push_back(uint8_t(c));
    put_le(out, stamp, 8);
    put_le(out, info.icon.width, 4);
    put_le(out, info.icon.height, 4);
    put_le(out, info.name.size(), 4);
    out.insert(out.end(), info.name.begin(), info.name.end());
    out.insert(out.end(), info.icon.pixels.begin(), info.icon.pixels.end());
    return out;
}

std::optional<AppInfo> parse_icon_record(std::span<const uint8_t> bytes, uint64_t stamp) {
    if (bytes.size() < kIconRecordHeader || std::memcmp(bytes.data(), "WDI1", 4) != 0) return std::nullopt;
    if (le64(bytes.data() + 4, 8) != stamp) return std::nullopt;
    const uint64_t width = le64(bytes.data() + 12, 4), height = le64(bytes.data() + 16, 4);
    const uint64_t n = le64(bytes.data() + 20, 4);
    const uint64_t rest = bytes.size() - kIconRecordHeader;
    if (rest < n) return std::nullopt;
    // Both factors are below 2^32, so width x height fits; x 4 stays below 2^66 only when checked.
    const uint64_t area = width * height;
    // Without the bound, 2^31 x 2^31 x 4 would wrap to 0 and match a record without pixels. The
    // exact comparison also rejects records cut short or with bytes left over.
    if (area >= (1ull << 60) || area * 4 != rest - n) return std::nullopt;
    const std::string_view name(reinterpret_cast<const char*>(bytes.data() + kIconRecordHeader), size_t(n));
    if (!is_valid_utf8(name)) return std::nullopt;
    AppInfo info;
    info.name = std::string(name);
    info.icon.width = uint32_t(width);
    info.icon.height = uint32_t(height);
    info.icon.pixels.assign(bytes.begin() + kIconRecordHeader + n, bytes.end());
    return info;
}

// Whole UTC days since 1970: 172799 gives 1 and 172800 gives 2.
uint64_t day_stamp(uint64_t unix_seconds) { return unix_seconds / 86400; }

std::string clean_display_name(std::wstring_view text) {
    while (!text.empty() && is_unicode_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_unicode_space(text.back())) text.remove_suffix(1);
    while (text.size() >= 4 && text.substr(text.size() - 4) == L".exe") text.remove_suffix(4);
    return wide_to_utf8(text);
}

// "C:\Apps\tool.v2.exe" gives "tool.v2". A leading dot starts no extension, so ".profile" stays
// whole; "C:\" is trimmed to "C:" and gives nothing.
std::wstring path_stem(std::wstring_view path) {
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.remove_suffix(1);
    const size_t slash = path.find_last_of(L"\\/");
    std::wstring_view name = slash == std::wstring_view::npos ? path : path.substr(slash + 1);
    // A bare drive ("C:") or nothing at all is no component.
    if (slash == std::wstring_view::npos && name.size() == 2 && name[1] == L':') return {};
    if (name.empty() || name == L".") return {};
    const size_t dot = name.rfind(L'.');
    if (name == L".." || dot == std::wstring_view::npos || dot == 0) return std::wstring(name);
    return std::wstring(name.substr(0, dot));
}

}  // namespace vm
