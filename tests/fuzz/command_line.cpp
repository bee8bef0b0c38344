// shell/command_line: the command lines the dock and the settings program start programs with,
// from arguments that come from shortcuts and the user's files. The C runtime's reading of the
// line (as CommandLineToArgvW does it) gives back every argument unchanged.
#include "shell/command_line.h"
#include "fuzz_support.h"

using namespace vm;

namespace {

// The arguments after the program name, by the runtime's rules: blanks separate outside quotes,
// 2n backslashes before a quote give n and the quote delimits, 2n+1 give n and a literal quote,
// and a doubled quote inside quotes is a literal quote.
std::vector<std::wstring> ReadArguments(const std::wstring& line) {
    size_t i = 0;
    FUZZ_CHECK(!line.empty() && line[0] == L'"');
    i = line.find(L'"', 1);
    FUZZ_CHECK(i != std::wstring::npos);
    ++i;
    std::vector<std::wstring> args;
    for (;;) {
        while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
        if (i >= line.size()) break;
        std::wstring arg;
        bool quoted = false;
        while (i < line.size()) {
            size_t backslashes = 0;
            while (i < line.size() && line[i] == L'\\') ++backslashes, ++i;
            if (i < line.size() && line[i] == L'"') {
                arg.append(backslashes / 2, L'\\');
                if (backslashes % 2) {
                    arg += L'"';
                    ++i;
                } else if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
                    arg += L'"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
                continue;
            }
            arg.append(backslashes, L'\\');
            if (i >= line.size()) break;
            if (!quoted && (line[i] == L' ' || line[i] == L'\t')) break;
            arg += line[i++];
        }
        args.push_back(std::move(arg));
    }
    return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider p(data, size);
    std::wstring program = ConsumeCleanText(p, 64);
    std::erase(program, L'"');  // a Windows path holds none
    std::vector<std::wstring> args;
    while (p.remaining_bytes() > 0 && args.size() < 16) args.push_back(ConsumeCleanText(p, 64));
    const std::wstring line = build_command_line(program, args);
    FUZZ_CHECK(line.compare(0, program.size() + 2, L"\"" + program + L"\"") == 0);
    FUZZ_CHECK(ReadArguments(line) == args);
    return 0;
}
