#pragma once
// The program's asset protocol: how an address of the page's origin becomes a built-in file,
// its type and, for HTML, the content-security policy. No windows.h.
#include <span>
#include <string>
#include <string_view>

#include "page_assets.h"

namespace vm {

inline constexpr std::string_view kConfiguredPolicy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:";

struct PageResponse {
    int status = 200;
    std::string content_type;  // empty for a failure
    std::string policy;        // the Content-Security-Policy header, HTML only
    std::string body;
};

std::string page_asset_key(std::string_view path);
// The policy with the script sources the hosts need.
std::string page_content_policy();
// `url` is the path with its query or fragment (the origin already taken off), or a full
// address of the origin ("https://host/path").
PageResponse serve_page_asset(std::string_view url);
PageResponse serve_page_asset(std::string_view url, std::span<const PageAsset> table);

}  // namespace vm
