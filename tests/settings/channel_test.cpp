// The wire form between the bridge and the program, and the loopback host's HTTP subset.
#include <gtest/gtest.h>

#include "channel.h"
#include "http_request.h"

namespace vm {
namespace {

// Pins down the JSON messages exchanged with the settings page and the small HTTP head parser.
// Requests go in as raw text and the tests look at the parsed kind, name and arguments, or at the
// id kept in the error. Replies and events are compared as exact text, so a change in member order
// or escaping fails here.
std::string nested(int levels) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += "[";
    for (int i = 0; i < levels; ++i) s += "]";
    return s;
}

TEST(SettingsChannel, ReadsRequestsOfEachKind) {
    auto c = parse_page_request(R"({"id":7,"page":"p","kind":"command","cmd":"move_app","args":{"side":true,"id":"x"}})");
    ASSERT_TRUE(c.ok()) << c.error().text;
    EXPECT_EQ(c->kind, PageRequest::Kind::Command);
    EXPECT_EQ(c->name, "move_app");
    EXPECT_EQ(c->page, "p");
    ASSERT_EQ(c->args.members.size(), 2u);
    EXPECT_EQ(c->args.members[0].key, "id");  // ascending names

    auto w = parse_page_request(R"({"id":8,"kind":"window","call":"show"})");
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(w->kind, PageRequest::Kind::Window);
    // This request has no args member, and the parser supplies an empty object, so handlers can
    // look up names without a null check.
    EXPECT_TRUE(w->args.is_object());
    auto l = parse_page_request(R"({"id":9,"kind":"listen","event":"close-requested"})");
    ASSERT_TRUE(l.ok());
    EXPECT_EQ(l->kind, PageRequest::Kind::Listen);
}

TEST(SettingsChannel, RepeatedNamesKeepTheLastAtEveryDepth) {
    // Both "b" members collapse into the last one, 3, and the inner "z" into 2. Sorting then puts
    // "a" at index 0 although the text has "b" first.
    auto r = parse_page_request(R"({"id":1,"kind":"command","cmd":"x","args":{"b":1,"a":{"z":1,"z":2},"b":3}})");
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->args.members.size(), 2u);
    EXPECT_EQ(r->args.members[0].key, "a");
    ASSERT_EQ(r->args.members[0].value.members.size(), 1u);
    EXPECT_EQ(r->args.members[0].value.members[0].value.text, "2");
    EXPECT_EQ(r->args.members[1].value.text, "3");
}

TEST(SettingsChannel, RefusesBadMessagesAndAnswersByIdWhenItCan) {
    struct Case { std::string text; bool id_known; };
    // The args object is itself one level, so 63 nested arrays make 64 levels from args down, the
    // deepest accepted. One more array is refused.
    const std::string deep64 = R"({"id":3,"kind":"command","cmd":"x","args":{"a":)" + nested(63) + "}}";
    const std::string deep65 = R"({"id":3,"kind":"command","cmd":"x","args":{"a":)" + nested(64) + "}}";
    const std::string deeper = R"({"id":3,"kind":"command","cmd":"x","args":{"a":)" + nested(500) + "}}";
    ASSERT_TRUE(parse_page_request(deep64).ok());
    const Case cases[] = {
        {deep65, true},
        {deeper, true},
        {R"({"id":3,"kind":"command","cmd":"x","args":[1]})", true},
        {R"({"id":3,"kind":"shell","cmd":"x"})", true},
        {R"({"id":3,"kind":"command"})", true},
        {R"({"id":3,"kind":"command","cmd":"x",})", true},
        {R"({"kind":"command","cmd":"x"})", false},
        {R"([1,2])", false},
        {std::string(kMaxMessageBytes + 1, ' '), false},
    };
    for (const Case& c : cases) {
        // Cut to 80 characters because one case is longer than the whole message limit.
        SCOPED_TRACE(c.text.substr(0, 80));
        auto r = parse_page_request(c.text);
        ASSERT_FALSE(r.ok());
        // The id must survive errors found later in the text, such as a trailing comma or too much
        // depth, so that the page can match the refusal to its call. Without a readable id there
        // is nothing to match.
        EXPECT_EQ(r.error().id.has_value(), c.id_known);
        if (c.id_known) {
            EXPECT_EQ(r.error().id->text, "3");
        }
    }
}

TEST(SettingsChannel, RepliesAndEvents) {
    const json::Value id = json::Value::from_uint(5);
    EXPECT_EQ(reply_message(id, Reply::null()), R"({"id":5,"ok":true,"value":null})");
    // A value is JSON text already and goes in as it stands, while an error is plain text and gets
    // quoted and escaped.
    EXPECT_EQ(reply_message(id, Reply::value(R"({"a":[1]})")), R"({"id":5,"ok":true,"value":{"a":[1]}})");
    EXPECT_EQ(reply_message(id, Reply::error("bad \"x\"\n")), R"({"id":5,"ok":false,"error":"bad \"x\"\n"})");
    EXPECT_EQ(reply_message(json::Value::null(), Reply::error("e")), R"({"id":null,"ok":false,"error":"e"})");
    EXPECT_EQ(event_message("close-requested"), R"({"event":"close-requested"})");
}

TEST(SettingsLoopbackHttp, ParsesHeadsAndComparesKeys) {
    // The name is looked up in lower case whatever the request used, and the blanks around "abc"
    // are dropped.
    auto r = parse_http_head("POST /ipc HTTP/1.1\r\nHost: 127.0.0.1:80\r\nX-Velmoran-Key:  abc \r\n\r\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->method, "POST");
    EXPECT_EQ(r->target, "/ipc");
    ASSERT_TRUE(r->header("host"));
    EXPECT_EQ(*r->header("host"), "127.0.0.1:80");
    EXPECT_EQ(*r->header("x-velmoran-key"), "abc");
    EXPECT_FALSE(r->header("origin"));
    // In turn: no target, a protocol other than HTTP, a header line without a colon, and no line
    // end at all.
    for (const char* bad : {"GET\r\n\r\n", "GET / FTP/1\r\n\r\n", "GET / HTTP/1.1\r\nNoColon\r\n\r\n", "garbage"}) {
        EXPECT_FALSE(parse_http_head(bad)) << bad;
    }
    EXPECT_TRUE(constant_time_equal("abc", "abc"));
    EXPECT_FALSE(constant_time_equal("abc", "abd"));
    EXPECT_FALSE(constant_time_equal("abc", "ab"));
    EXPECT_FALSE(constant_time_equal("", "a"));
}

}  // namespace
}  // namespace vm
