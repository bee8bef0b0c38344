/*
 * Names processes in a comparable form, recognises protected ones and gathers the processes
 * descended from given roots. The gathering does not look at names, so a caller has to apply
 * is_protected_process_name itself, on the lowercase form process_file_name returns.
 */
#include "shell/process_tree.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "base/text.h"

namespace vm {

std::string process_file_name(std::string_view image_path) {
    size_t slash = image_path.find_last_of("\\/");
    return ascii_lower(slash == std::string_view::npos ? image_path : image_path.substr(slash + 1));
}

bool is_protected_process_name(std::string_view name) {
    // The size must match the list: a spare element would be an empty view and would match an
    // empty name.
    static constexpr std::array<std::string_view, 15> kProtected = {
        "dwm.exe",          "smss.exe",          "csrss.exe",
        "lsass.exe",        "sihost.exe",        "svchost.exe",
        "wininit.exe",      "explorer.exe",      "winlogon.exe",
        "services.exe",     "searchhost.exe",    "textinputhost.exe",
        "shellexperiencehost.exe", "applicationframehost.exe", "startmenuexperiencehost.exe",
    };
    return std::find(kProtected.begin(), kProtected.end(), name) != kProtected.end();
}

std::vector<uint32_t> gather_process_tree(std::span<const uint32_t> roots, std::span<const ProcessEntry> snapshot,
                                          uint32_t own_pid, const CreationTimeOf& creation_time) {
    std::vector<uint32_t> stack(roots.begin(), roots.end());
    std::vector<uint32_t> gathered;
    std::unordered_set<uint32_t> seen;
    while (!stack.empty()) {
        uint32_t pid = stack.back();
        stack.pop_back();
        // Skipping own_pid also leaves out whatever is reachable only through it; seen stops
        // repeated roots and parent loops.
        if (pid == own_pid || !seen.insert(pid).second) continue;
        gathered.push_back(pid);
        std::optional<uint64_t> parent_time = creation_time(pid);
        if (!parent_time) continue;  // its children cannot be told from strangers
        for (const ProcessEntry& e : snapshot) {
            if (e.parent != pid || e.pid == pid || seen.contains(e.pid)) continue;
            std::optional<uint64_t> child_time = creation_time(e.pid);
            // Process ids are reused, so a parent id may name a newer process. With a parent
            // created at 100, an entry from 90 is no child of it.
            if (child_time && *child_time >= *parent_time) stack.push_back(e.pid);
        }
    }
    return gathered;
}

}  // namespace vm
