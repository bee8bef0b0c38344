#include <gtest/gtest.h>

#include <map>

#include "shell/process_tree.h"

namespace vm {
namespace {

TEST(ProcessTree, ProtectedNames) {
    struct Case { std::string_view path; bool prot; };
    const Case cases[] = {
        {"C:\\Windows\\explorer.exe", true},
        {"C:\\Windows\\EXPLORER.EXE", true},
        {"C:/Windows/System32/dwm.exe", true},
        {"C:\\Windows\\SystemApps\\StartMenuExperienceHost.exe", true},
        {"C:\\Windows\\System32\\ApplicationFrameHost.exe", true},
        {"C:\\Windows\\System32\\notepad.exe", false},
        {"C:\\apps\\explorer.exe.bak", false},
        {"C:\\apps\\", false},  // empty name: not protected
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path));
        EXPECT_EQ(is_protected_process_name(process_file_name(c.path)), c.prot);
    }
}

// Process 10 is the app; 11 and 12 its children, 13 a grandchild. 20 has a parent id of 10 but
// was started before 10 existed (10 is a reused id): not a child. 21's time cannot be read.
// 99 is the dock itself.
TEST(ProcessTree, GathersOnlyTrueDescendants) {
    const std::vector<ProcessEntry> snapshot = {
        {10, 1}, {11, 10}, {12, 10}, {13, 11}, {20, 10}, {21, 10}, {99, 11}, {30, 1}, {10, 10},
    };
    const std::map<uint32_t, uint64_t> created = {{10, 100}, {11, 110}, {12, 100}, {13, 120},
                                                  {20, 50},  {99, 130}, {30, 90}};
    CreationTimeOf time_of = [&](uint32_t pid) -> std::optional<uint64_t> {
        auto it = created.find(pid);
        if (it == created.end()) return std::nullopt;
        return it->second;
    };
    const uint32_t roots[] = {10};
    std::vector<uint32_t> tree = gather_process_tree(roots, snapshot, 99, time_of);
    std::vector<uint32_t> sorted = tree;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<uint32_t>{10, 11, 12, 13}));
    // Every process comes after its parent, so ending from the back ends children first.
    auto at = [&](uint32_t pid) { return std::find(tree.begin(), tree.end(), pid) - tree.begin(); };
    EXPECT_LT(at(10), at(11));
    EXPECT_LT(at(10), at(12));
    EXPECT_LT(at(11), at(13));
}

TEST(ProcessTree, OwnProcessAndUnverifiableParents) {
    const std::vector<ProcessEntry> snapshot = {{5, 1}, {6, 5}};
    CreationTimeOf none = [](uint32_t) -> std::optional<uint64_t> { return std::nullopt; };
    const uint32_t roots[] = {5, 7};
    // A root whose time cannot be read is still a root, but its children cannot be told apart.
    EXPECT_EQ(gather_process_tree(roots, snapshot, 0, none), (std::vector<uint32_t>{7, 5}));
    const uint32_t own[] = {5};
    CreationTimeOf same = [](uint32_t) -> std::optional<uint64_t> { return 1; };
    EXPECT_TRUE(gather_process_tree(own, snapshot, 5, same).empty());
    EXPECT_EQ(gather_process_tree(own, snapshot, 6, same), (std::vector<uint32_t>{5}));
}

}  // namespace
}  // namespace vm
