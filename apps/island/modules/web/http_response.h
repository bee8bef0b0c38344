#pragma once
// What one HTTP exchange of the island hands back (pure: no windows.h), so the readers of the
// answers build without the system.
#include <cstddef>
#include <string>

struct HttpResponse {
    bool ok = false;    // the whole exchange completed, body within the limit
    int status = 0;     // only when ok
    std::string body;
};

inline constexpr std::size_t kHttpBodyLimit = 4194304;
