#pragma once
// Texts from outside at their worst: each of these must come out of the place where it enters
// the dock cut (base/text_cut.h), whatever path it took.
#include <string>
#include <vector>

namespace vm::test {

struct LongText {
    const char* name;
    std::string text;
};

inline std::vector<LongText> long_texts() {
    auto repeat = [](const char* piece, std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += piece;
        return s;
    };
    return {{"50,000 characters", std::string(50000, 'x')},
            {"20,000 emoji", repeat("\xF0\x9F\x98\x80", 20000)},
            {"50,000 combining marks", "e" + repeat("\xCC\x81", 50000)}};
}

}  // namespace vm::test
