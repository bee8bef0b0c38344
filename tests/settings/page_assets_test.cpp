// The asset protocol: how addresses of the page's origin map to the built-in files.
#include <gtest/gtest.h>

#include "asset_protocol.h"
#include "brotli.h"
#include "page_assets.h"
#include "shell_services.h"

namespace vm {
namespace {

// Gives the decompressed bytes of one table entry. An unknown path records a failure and returns
// an empty string, so the calling test goes on to its other checks.
std::string asset_body(std::string_view path) {
    for (const PageAsset& a : page_asset_table) {
        if (a.path == path) return brotli_decompress(a.data).value();
    }
    ADD_FAILURE() << "no asset " << path;
    return {};
}

// The order matters to the damaged-stream test below, which takes entry 1 as the script. The names
// must also match those inside index.html, or the page would ask for files the table does not
// have.
TEST(SettingsAssets, TableHoldsTheFourFilesInOrder) {
    ASSERT_EQ(page_asset_table.size(), 4u);
    EXPECT_EQ(page_asset_table[0].path, "/assets/index-DLIIeGAC.css");
    EXPECT_EQ(page_asset_table[1].path, "/assets/index-CDXSZAqx.js");
    EXPECT_EQ(page_asset_table[2].path, "/index.html");
    EXPECT_EQ(page_asset_table[3].path, "/velmoran.png");
    const std::string html = asset_body("/index.html");
    EXPECT_NE(html.find("src=\"/assets/index-CDXSZAqx.js\""), std::string::npos) << html;
    EXPECT_NE(html.find("href=\"/assets/index-DLIIeGAC.css\""), std::string::npos) << html;
    // The bridge is bundled ahead of the page's own code.
    EXPECT_NE(asset_body("/assets/index-CDXSZAqx.js").find("window.velmoran"), std::string::npos);
    EXPECT_EQ(asset_body("/velmoran.png").substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

// The About block shows the addresses the "email" and "website" contacts open.
TEST(SettingsAssets, AboutShowsTheAddressesTheContactsOpen) {
    const std::string js = asset_body("/assets/index-CDXSZAqx.js");
    EXPECT_NE(js.find("\"" + std::string(kFeedbackAddress) + "\""), std::string::npos);
    std::string host(kMakerSite);
    host = host.substr(host.find("://") + 3);
    if (!host.empty() && host.back() == '/') host.pop_back();
    EXPECT_NE(js.find("\"" + host + "\""), std::string::npos) << host;
}

// Empty components vanish, backslashes count as slashes and a final slash is dropped. ".." stays
// an ordinary component: "a/../b" becomes "/a/../b" and is not resolved to "/b".
TEST(SettingsAssets, KeyJoinsComponentsAndDropsEmptyOnes) {
    struct Case { std::string_view in, want; };
    const Case cases[] = {
        {"", "/"}, {"/", "/"}, {"index.html", "/index.html"}, {"//assets//a.css", "/assets/a.css"},
        {"assets\\a.css", "/assets/a.css"}, {"a/../b", "/a/../b"}, {"a/", "/a"},
    };
    for (const Case& c : cases) EXPECT_EQ(page_asset_key(c.in), c.want) << c.in;
}

// An address that names no asset still answers 200 with index.html, which covers the climbing
// paths and the undecodable "%ff%fe" too. Query and fragment are cut off, and "%41" is decoded to
// "A" before the lookup.
TEST(SettingsAssets, AddressesServeTheirFileTypeAndPolicy) {
    const std::string policy = page_content_policy();
    struct Case { std::string_view url, asset, type; bool has_policy; };
    const Case cases[] = {
        {"", "/index.html", "text/html", true},
        {"/", "/index.html", "text/html", true},
        {"/index.html", "/index.html", "text/html", true},
        {"https://velmoran.settings/", "/index.html", "text/html", true},
        {"https://velmoran.settings/index.html?x=1#top", "/index.html", "text/html", true},
        {"/index", "/index.html", "text/html", true},
        {"/INDEX.HTML", "/index.html", "text/html", true},
        {"/assets", "/index.html", "text/html", true},
        {"/assets/", "/index.html", "text/html", true},
        {"/nothing/here", "/index.html", "text/html", true},
        {"/assets/../../windows/win.ini", "/index.html", "text/html", true},
        {"/%2e%2e/%2e%2e/boot.ini", "/index.html", "text/html", true},
        {"/assets/index-CDXSZAqx.js?v=2", "/assets/index-CDXSZAqx.js", "text/javascript", false},
        {"/assets/index-CDXSZAqx.js#frag", "/assets/index-CDXSZAqx.js", "text/javascript", false},
        {"/assets/index-CDXSZ%41qx.js", "/assets/index-CDXSZAqx.js", "text/javascript", false},
        {"/assets//index-DLIIeGAC.css", "/assets/index-DLIIeGAC.css", "text/css", false},
        {"/assets/index-DLIIeGAC.css/", "/assets/index-DLIIeGAC.css", "text/css", false},
        {"/velmoran.png", "/velmoran.png", "image/png", false},
        {"/%ff%fe", "/index.html", "text/html", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url));
        const PageResponse r = serve_page_asset(c.url);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.content_type, c.type);
        EXPECT_EQ(r.body, asset_body(c.asset));
        // Only the HTML page carries the policy; for scripts, styles and images the field must be
        // empty.
        EXPECT_EQ(r.policy, c.has_policy ? policy : std::string());
    }
}

TEST(SettingsAssets, PolicyAllowsOnlyTheOriginDataImagesAndTheInjectedScript) {
    const std::string policy = page_content_policy();
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // policy begins with the text.
    EXPECT_EQ(policy.rfind("default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:", 0), 0u);
    // A SHA-256 digest is 32 bytes, 44 characters in Base64. With the 8 of "'sha256-" and the
    // closing quote that makes 53.
    ASSERT_EQ(page_script_hash.size(), 53u);
    EXPECT_EQ(page_script_hash.substr(0, 8), "'sha256-");
    EXPECT_NE(policy.find("script-src 'self' " + std::string(page_script_hash)), std::string::npos);
}

// The fallback needs "/index.html" in the table. This table has only a style sheet, so "/b" ends
// in 500, as does an entry whose data cannot be decompressed.
TEST(SettingsAssets, MissingEntryOrDamagedStreamIsAServerError) {
    static const unsigned char junk[] = {0xff, 0xff, 0xff, 0xff};
    const PageAsset only_css[] = {{"/a.css", {junk, sizeof junk}}};
    EXPECT_EQ(serve_page_asset("/b", only_css).status, 500);
    EXPECT_EQ(serve_page_asset("/a.css", only_css).status, 500);
    EXPECT_FALSE(brotli_decompress({junk, sizeof junk}).ok());
    const auto& js = page_asset_table[1].data;
    // Half a stream must be an error and not half a file, which the page would run as a script cut
    // off in the middle.
    EXPECT_FALSE(brotli_decompress(js.subspan(0, js.size() / 2)).ok());  // truncated
}

}  // namespace
}  // namespace vm
