// The dock's command line: the arguments after its name, as UTF-8, and the guard's pid. A mode
// comes only from the table of modes; anything else is the usage error; a pid reads back as the
// decimal it was written in.
#include <string>

#include "runtime/cmdline.h"
#include "fuzz_support.h"

using namespace vm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider p(data, size);
    std::vector<std::string> args;
    const std::size_t count = p.ConsumeIntegralInRange<std::size_t>(0, 4);
    for (std::size_t i = 0; i < count && p.remaining_bytes() > 0; ++i) args.push_back(p.ConsumeRandomLengthString(40));

    const auto choice = parse_command_line(args);
    if (!choice.ok()) {
        FUZZ_CHECK(choice.error().text == kUsageText && !args.empty());
    } else {
        const ModeChoice& c = choice.value();
        FUZZ_CHECK(args.size() <= 2);
        FUZZ_CHECK((c.mode == DockMode::Dock) == args.empty());
        if (c.mode == DockMode::Guard) FUZZ_CHECK(args.size() == 2 && args[0] == "--guard" && c.guard_pid_text == args[1]);
        else FUZZ_CHECK(c.guard_pid_text.empty());
        if (c.mode == DockMode::Side) FUZZ_CHECK(args[0] == "--side");
        if (c.mode == DockMode::Preview) FUZZ_CHECK(args[0] == "--preview");
    }
    std::vector<std::string> all{"velmoran.exe"};
    all.insert(all.end(), args.begin(), args.end());
    FUZZ_CHECK(!args_have_side(all) || args_have_preview_or_side(all));

    for (const std::string& a : args) {
        const auto pid = parse_pid(a);
        if (!pid.ok()) continue;
        std::string digits = a.front() == '+' ? a.substr(1) : a;
        digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
        FUZZ_CHECK(std::to_string(pid.value()) == digits);
    }
    return 0;
}
