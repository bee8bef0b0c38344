#pragma once
// Recording stand-ins for the island's module services: tests link the core with these in
// place of the modules library and read back what the core called.
#include <windows.h>

#include <string>
#include <vector>

namespace island_fakes {

struct Calls {
    std::vector<std::string> names;  // in call order
    int copyDataTaken = 0;
    BOOL copyDataResult = TRUE;
    void clear() {
        names.clear();
        copyDataTaken = 0;
        copyDataResult = TRUE;
    }
    int count(const std::string& name) const {
        int n = 0;
        for (const std::string& s : names) n += s == name;
        return n;
    }
};
Calls& Recorded();

}  // namespace island_fakes
