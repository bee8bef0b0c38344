#pragma once
// Which processes "end task" may touch (no windows.h).
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

// The file name of an image path (after the last "\" or "/"), ASCII lower-cased.
std::string process_file_name(std::string_view image_path);
// Processes of Windows itself that end task never ends; an empty name is not protected.
bool is_protected_process_name(std::string_view lower_file_name);

struct ProcessEntry {
    uint32_t pid = 0;
    uint32_t parent = 0;
};

// Creation time of a running process (any monotonic unit), none when it cannot be read.
using CreationTimeOf = std::function<std::optional<uint64_t>(uint32_t pid)>;

// The roots and their descendants in the snapshot, each parent before its children. A process
// counts as a child only when it was created no earlier than its parent: process ids are
// reused, and a snapshot entry whose parent id now names another process is not its child. A
// process whose creation time cannot be read is left out as a child.
std::vector<uint32_t> gather_process_tree(std::span<const uint32_t> roots, std::span<const ProcessEntry> snapshot,
                                          uint32_t own_pid, const CreationTimeOf& creation_time);

}  // namespace vm
