// FIXME: stand-in for the configuration library's file functions; removed when it lands.
#include "dock_config.h"

#ifdef VM_CONFIG_STANDIN
#include <windows.h>

#include <fstream>
#include <sstream>

#include "base/text.h"
#include "base/win.h"

namespace vm {

std::filesystem::path config_path() {
    auto appdata = get_env(L"APPDATA");
    // Without a usable APPDATA the base is empty, making the result relative to the working
    // directory.
    std::filesystem::path base = appdata && !appdata->empty() ? std::filesystem::path(*appdata) : std::filesystem::path();
    return base / L"Velmoran" / L"config.json";
}

Result<std::optional<Config>, ConfigError> load_config(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened counts as absent, not as an error, so callers go on to use
    // defaults or write a first configuration.
    if (!in) return std::optional<Config>{};
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    size_t a = text.find_first_not_of(" \t\r\n"), b = text.find_last_not_of(" \t\r\n");
    // A blank file is rejected by the npos test, which must come first because text[a] would
    // otherwise be indexed out of range.
    if (a == std::string::npos || text[a] != '{' || text[b] != '}')
        return ConfigError{"`" + wide_to_utf8(path.wstring()) + "` is not a valid configuration", ""};
    return std::optional<Config>{Config::defaults()};
}

BasicStatus<ConfigError> save_config(const std::filesystem::path& path, const Config&) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out << "{}";
    // Checking the stream here also catches a failed open, including one caused by a directory
    // that couldn't be created.
    if (!out) return ConfigError{"could not access `" + wide_to_utf8(path.wstring()) + "`", ""};
    return Ok{};
}

void normalize_config(Config&) {}

}  // namespace vm
#endif
