/*
 * Answers requests for the page's files from a table of brotli-compressed assets. serve_page_asset
 * reduces the address to a decoded path, tries several table keys in turn, unpacks the first match
 * and picks its type and policy. The functions keep no state between requests, and failures come
 * back as status 500 with an empty body.
 */
#include "asset_protocol.h"

#include "base/text.h"
#include "brotli.h"

namespace vm {

// Gives every path one form: "a//b\c" becomes "/a/b/c" and an empty path "/". Segments such as
// ".." get no special meaning.
std::string page_asset_key(std::string_view path) {
    std::string key;
    std::size_t i = 0;
    while (i < path.size()) {
        const std::size_t end = path.find_first_of("/\\", i);
        const std::size_t stop = end == std::string_view::npos ? path.size() : end;
        if (stop > i) {
            key += '/';
            key.append(path.substr(i, stop - i));
        }
        i = stop + 1;
    }
    return key.empty() ? "/" : key;
}

std::string page_content_policy() {
    // The configured policy has no script-src of its own, which matters because browsers ignore a
    // repeated directive.
    return std::string(kConfiguredPolicy) + "; script-src 'self' " + std::string(page_script_hash);
}

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes once: "%41" becomes "A", "%2541" becomes "%41". An incomplete or malformed escape, such
// as a final "%4", stays as written.
std::string percent_decode(std::string_view s) {
    std::string bytes;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                bytes.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        bytes.push_back(s[i]);
    }
    if (is_valid_utf8(bytes)) return bytes;
    return wide_to_utf8(utf8_to_wide(bytes));  // invalid sequences become U+FFFD
}

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string_view type_of(std::string_view key, std::string_view body) {
    static constexpr std::string_view png_sig = "\x89PNG\r\n\x1a\n";
    // The content comes before the name, so a PNG is recognised under any key.
    if (body.substr(0, png_sig.size()) == png_sig) return "image/png";
    if (ends_with(key, ".html")) return "text/html";
    if (ends_with(key, ".css")) return "text/css";
    if (ends_with(key, ".js")) return "text/javascript";
    return "application/octet-stream";
}

}  // namespace

PageResponse serve_page_asset(std::string_view url, std::span<const PageAsset> table) {
    // 1. Query and fragment are ignored.
    url = url.substr(0, url.find_first_of("?#"));
    // 2. The path after the origin.
    if (const std::size_t scheme = url.find("://"); scheme != std::string_view::npos) {
        const std::size_t slash = url.find('/', scheme + 3);
        url = slash == std::string_view::npos ? std::string_view() : url.substr(slash);
    }
    if (!url.empty() && url.back() == '/') url.remove_suffix(1);
    // 3. and 4.
    std::string path = percent_decode(url);
    if (!path.empty() && path.front() == '/') path.erase(0, 1);
    if (path.empty()) path = "index.html";

    // 5. Exact file, the page without its extension, a folder's index, then the page itself.
    const PageAsset* found = nullptr;
    std::string key;
    // "/about" tries "/about", "/about.html", "/about/index.html" and "/index.html". An unknown
    // path thus gets the main page, and the lookup fails only when the table lacks that too.
    for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("index.html")}) {
        key = page_asset_key(candidate);
        for (const PageAsset& a : table) {
            if (a.path == key) {
                found = &a;
                break;
            }
        }
        if (found) break;
    }
    PageResponse r;
    if (!found) {
        r.status = 500;
        return r;
    }
    auto body = brotli_decompress(found->data);
    if (!body) {
        r.status = 500;
        return r;
    }
    r.body = std::move(body.value());
    // Uses the key that matched, not the requested path, so "/about" served from "/about.html" is
    // typed as HTML and gets the policy.
    r.content_type = std::string(type_of(key, r.body));
    if (ends_with(key, ".html")) r.policy = page_content_policy();
    return r;
}

PageResponse serve_page_asset(std::string_view url) {
    return serve_page_asset(url, page_asset_table);
}

}  // namespace vm
