#pragma once
// Whole-file reads and writes for fixtures; readers share everything so a writer is never refused.
#include <optional>
#include <string>
#include <string_view>

namespace vm::test {

std::optional<std::string> read_file(const std::wstring& path);
bool write_file(const std::wstring& path, std::string_view bytes);
bool file_exists(const std::wstring& path);

}  // namespace vm::test
