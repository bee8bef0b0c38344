/*
 * Fetches the Windows command line, converts it to UTF-8 and applies the mode rules to it.
 */
#include "runtime/cmdline_os.h"

#include <windows.h>
#include <shellapi.h>

#include "base/text.h"
#include "runtime/cmdline.h"

namespace vm {

std::vector<std::string> process_arguments() {
    std::vector<std::string> out;
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) return out;
    for (int i = 0; i < argc; ++i) out.push_back(wide_to_utf8(argv[i]));
    // The array and its strings are one block, freed once after the copies are made.
    LocalFree(argv);
    return out;
}

bool is_side_mode() { return args_have_side(process_arguments()); }
bool is_preview_or_side() { return args_have_preview_or_side(process_arguments()); }

}  // namespace vm
