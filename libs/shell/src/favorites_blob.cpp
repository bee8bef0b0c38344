/*
 * Recovers the order of taskbar pins from a binary blob without parsing its structure. Shortcut
 * names and packaged app ids are searched for as UTF-16LE text, and their byte offsets serve as
 * positions. order_taskbar_pins then merges both kinds into one list by position.
 */
#include "shell/favorites_blob.h"

#include <algorithm>
#include <unordered_set>

#include "base/text.h"
#include "shell/app_id.h"

namespace vm {
namespace {

bool is_id_char(uint16_t u) {
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '!' || u == '-' ||
           u == '.' || u == '_';
}

uint8_t ascii_lower_byte(uint8_t b) { return b >= 'A' && b <= 'Z' ? b + 32 : b; }

void stable_sort_by_position(std::vector<PinCandidate>& v) {
    std::stable_sort(v.begin(), v.end(),
                     [](const PinCandidate& a, const PinCandidate& b) { return a.position < b.position; });
}

}  // namespace

// "Foo.LNK" passes; ".lnk" alone does not, as it has no name before the dot.
bool is_shortcut_file_name(std::string_view name) {
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    return ascii_lower(name.substr(dot + 1)) == "lnk";
}

// The name is searched as lower-case UTF-16LE bytes, so "A.lnk" starts with 61 00 2E 00. Matching
// bytes rather than units also finds it at an odd offset.
uint64_t shortcut_name_position(std::span<const uint8_t> blob, std::string_view file_name) {
    if (!is_valid_utf8(file_name) || file_name.empty()) return kNoPinPosition;
    std::wstring wide = utf8_to_wide(ascii_lower(file_name));
    std::vector<uint8_t> needle;
    for (wchar_t w : wide) {
        needle.push_back(static_cast<uint8_t>(w & 0xFF));
        needle.push_back(static_cast<uint8_t>((w >> 8) & 0xFF));
    }
    std::vector<uint8_t> hay(blob.begin(), blob.end());
    for (uint8_t& b : hay) b = ascii_lower_byte(b);
    auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end());
    return it == hay.end() ? kNoPinPosition : static_cast<uint64_t>(it - hay.begin());
}

bool is_aumid_run(std::string_view run) {
    size_t bang = run.find('!');
    if (bang == std::string_view::npos || bang + 1 >= run.size()) return false;
    if (run.find('!', bang + 1) != std::string_view::npos) return false;
    size_t underscore = run.rfind('_', bang);
    // A distance of 14 leaves exactly 13 characters between the underscore and the '!', the length
    // of a package's publisher id.
    if (underscore == std::string_view::npos || underscore == 0 || bang - underscore != 14) return false;
    for (size_t i = underscore + 1; i < bang; ++i) {
        char c = run[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
    }
    return true;
}

std::vector<PinCandidate> packaged_pin_candidates(std::span<const uint8_t> blob) {
    std::vector<PinCandidate> out;
    // Text may begin at an even or an odd byte, so the blob is read once in each alignment.
    for (size_t start : {size_t{0}, size_t{1}}) {
        std::string run;
        size_t run_start = 0;
        auto finish = [&] {
            if (!run.empty() && is_aumid_run(run))
                out.push_back(PinCandidate{run_start, std::string(kAppsFolderPrefix) + run});
            run.clear();
        };
        for (size_t off = start; off + 1 < blob.size(); off += 2) {
            uint16_t unit = static_cast<uint16_t>(blob[off] | (blob[off + 1] << 8));
            if (is_id_char(unit)) {
                if (run.empty()) run_start = off;
                run += static_cast<char>(unit);
            } else {
                finish();
            }
        }
        // Closes a run that reaches the end of the blob.
        finish();
    }
    stable_sort_by_position(out);
    return out;
}

std::vector<std::string> order_taskbar_pins(std::vector<PinCandidate> desktop, std::vector<PinCandidate> packaged) {
    std::vector<PinCandidate> all = std::move(desktop);
    all.insert(all.end(), std::make_move_iterator(packaged.begin()), std::make_move_iterator(packaged.end()));
    // The sort is stable, so at equal positions desktop pins stay ahead of packaged ones.
    stable_sort_by_position(all);
    std::vector<std::string> pins;
    std::unordered_set<std::string> seen;
    for (PinCandidate& c : all)
        if (seen.insert(c.app_id).second) pins.push_back(std::move(c.app_id));
    return pins;
}

}  // namespace vm
