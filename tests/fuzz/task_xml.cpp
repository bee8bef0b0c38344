// shell/task_xml: the logon task document built from the user's name and the dock's path,
// which Windows reads back. Both texts come back from the document unchanged once its
// entities are read, and nothing of them can open or close an element.
#include "base/text.h"
#include "shell/task_xml.h"
#include "fuzz_support.h"

using namespace vm;

namespace {

// Builds the task document from a fuzzed domain, user and path, then takes it apart again to
// compare the texts. Elements finds a tag's contents by plain search and passes them to Unescape,
// which undoes four entities in one pass from left to right. The document is finally encoded as
// UTF-16 and compared with a direct conversion of the same text.
std::string Unescape(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        static constexpr std::pair<std::string_view, char> kEntities[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
        bool entity = false;
        for (const auto& [name, c] : kEntities) {
            if (s.substr(i, name.size()) == name) {
                out += c;
                // Skipping the whole entity keeps its output from being read again: "&amp;lt;"
                // yields "&lt;", not "<".
                i += name.size();
                entity = true;
                break;
            }
        }
        // An ampersand that begins none of the four entities is copied as it stands.
        if (!entity) out += s[i++];
    }
    return out;
}

// Every element `tag` of the document, its contents unescaped.
std::vector<std::string> Elements(const std::string& xml, std::string_view tag) {
    const std::string open = "<" + std::string(tag) + ">", close = "</" + std::string(tag) + ">";
    std::vector<std::string> found;
    for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
        const size_t from = at + open.size();
        const size_t to = xml.find(close, from);
        FUZZ_CHECK(to != std::string::npos);
        const std::string_view inside(xml.data() + from, to - from);
        // Checked before unescaping, which may rightly bring angle brackets back.
        FUZZ_CHECK(inside.find_first_of("<>") == std::string_view::npos);
        found.push_back(Unescape(inside));
    }
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider p(data, size);
    const std::string domain = p.ConsumeRandomLengthString(64);
    const std::string user = p.ConsumeRandomLengthString(64);
    const std::string path = p.ConsumeRemainingBytesAsString();
    // An empty domain is passed as absent, while the user is always passed, even when empty, and
    // must still give a principal.
    const auto principal = autostart_principal(domain.empty() ? std::nullopt : std::optional<std::string_view>(domain),
                                               std::optional<std::string_view>(user));
    FUZZ_CHECK(principal.has_value());
    (void)autostart_task_name(user);
    const std::string xml = autostart_task_xml(*principal, path);
    const std::vector<std::string> users = Elements(xml, "UserId");
    // The size is tested first, so the indexing after it stays in bounds.
    FUZZ_CHECK(users.size() == 2 && users[0] == *principal && users[1] == *principal);
    const std::vector<std::string> commands = Elements(xml, "Command");
    FUZZ_CHECK(commands.size() == 1 && commands[0] == path);
    const std::vector<uint8_t> file = utf16le_with_bom(xml);
    FUZZ_CHECK(file.size() >= 2 && file.size() % 2 == 0 && file[0] == 0xFF && file[1] == 0xFE);
    const std::wstring units = Utf16Units(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()).substr(2));
    // The fuzzed texts need not be valid UTF-8, so both conversions must also agree on broken
    // bytes.
    FUZZ_CHECK(units == utf8_to_wide(xml));
    return 0;
}
