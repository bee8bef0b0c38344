// The dock's command line: the program name and the arguments after it, as UTF-8, and the
// guard's pid, each checked against the table of modes written out here: exactly the
// argument lists of the table choose a mode, anything else is the usage error; the side and
// preview predicates look at every argument, the program name included, byte for byte; a pid is
// a decimal unsigned 32-bit number with an optional leading "+".
#include <optional>
#include <string>

#include "runtime/cmdline.h"
#include "fuzz_support.h"

using namespace vm;

namespace {

// Arguments are mostly the table's own words, so that sequences of them are met often.
std::string ConsumeArgument(FuzzedDataProvider& p) {
    static const char* const kWords[] = {"--preview", "--side", "--guard", "--quit", "--restore", "--autostart",
                                         "on",        "off",    "+42",     "4294967295", "--Side", "velmoran.exe"};
    const std::size_t pick = p.ConsumeIntegralInRange<std::size_t>(0, 2 * std::size(kWords));
    if (pick < std::size(kWords)) return kWords[pick];
    return p.ConsumeRandomLengthString(40);
}

struct Expected {
    DockMode mode;
    std::string pid_text;
};

std::optional<Expected> ModelMode(const std::vector<std::string>& args) {
    struct Row {
        std::vector<std::string> args;
        DockMode mode;
    };
    static const Row kTable[] = {
        {{}, DockMode::Dock},
        {{"--preview"}, DockMode::Preview},
        {{"--side"}, DockMode::Side},
        {{"--quit"}, DockMode::Quit},
        {{"--restore"}, DockMode::Restore},
        {{"--autostart", "on"}, DockMode::AutostartOn},
        {{"--autostart", "off"}, DockMode::AutostartOff},
    };
    for (const Row& row : kTable)
        if (row.args == args) return Expected{row.mode, {}};
    // "--guard" and any one text: the pid is read later, with its own error.
    if (args.size() == 2 && args[0] == "--guard") return Expected{DockMode::Guard, args[1]};
    return std::nullopt;
}

std::optional<std::uint32_t> ModelPid(std::string text) {
    if (!text.empty() && text[0] == '+') text.erase(0, 1);
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    text.erase(0, std::min(text.find_first_not_of('0'), text.size() - 1));
    const std::string most = "4294967295";
    if (text.size() > most.size() || (text.size() == most.size() && text > most)) return std::nullopt;
    return std::uint32_t(std::stoull(text));
}

bool AnyIs(const std::vector<std::string>& all, const char* word) {
    for (const std::string& a : all)
        if (a == word) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider p(data, size);
    const std::string program = ConsumeArgument(p);
    std::vector<std::string> args;
    const std::size_t count = p.ConsumeIntegralInRange<std::size_t>(0, 4);
    for (std::size_t i = 0; i < count && p.remaining_bytes() > 0; ++i) args.push_back(ConsumeArgument(p));

    const auto choice = parse_command_line(args);
    const std::optional<Expected> expected = ModelMode(args);
    FUZZ_CHECK(choice.ok() == expected.has_value());
    if (!choice.ok()) {
        FUZZ_CHECK(choice.error().text == kUsageText);
    } else {
        FUZZ_CHECK(choice.value().mode == expected->mode && choice.value().guard_pid_text == expected->pid_text);
    }

    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    const bool side = AnyIs(all, "--side");
    FUZZ_CHECK(args_have_side(all) == side);
    FUZZ_CHECK(args_have_preview_or_side(all) == (side || AnyIs(all, "--preview")));

    for (const std::string& a : all) {
        const auto pid = parse_pid(a);
        const std::optional<std::uint32_t> want = ModelPid(a);
        FUZZ_CHECK(pid.ok() == want.has_value());
        if (pid.ok()) FUZZ_CHECK(pid.value() == *want);
    }
    return 0;
}
