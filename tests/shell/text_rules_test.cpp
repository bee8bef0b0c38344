/*
 * Table-driven checks of the text rules behind the shell: command-line quoting, Unicode
 * lower-casing, app ids, taskbar listing, the saved auto-hide flag, the autostart task's XML and
 * the feedback mail link. Inputs and expected outputs stand side by side, and SCOPED_TRACE names
 * the failing row in the tables. The rules take their input as arguments, apart from the Explorer
 * id, which is also derived from the process's WINDIR.
 */
#include <gtest/gtest.h>

#include <vector>

#include "shell/app_id.h"
#include "shell/command_line.h"
#include "shell/feedback_link.h"
#include "shell/lower_case.h"
#include "shell/task_xml.h"
#include "shell/taskbar_state.h"
#include "support/explorer_ids.h"

namespace vm {
namespace {

// Quotes are added for an empty argument, whitespace or a quote character. Backslashes count only
// in front of a quote: two of them followed by a quote become five and the quote, 2 * 2 + 1, while
// those in an unquoted path stay as they are.
TEST(CommandLine, QuotesOnlyWhatNeedsIt) {
    struct Case { std::wstring_view arg; std::wstring_view quoted; };
    const Case cases[] = {
        {L"/Create", L"/Create"},
        {L"", L"\"\""},
        {L"Velmoran (ana)", L"\"Velmoran (ana)\""},
        {L"C:\\a b\\", L"\"C:\\a b\\\\\""},          // trailing backslash doubled before the closing quote
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},       // backslashes before a quote doubled, quote escaped
        {L"C:\\no\\spaces\\", L"C:\\no\\spaces\\"},   // no quoting, backslashes untouched
        {L"tab\there", L"\"tab\there\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.arg).c_str());
        EXPECT_EQ(quote_command_line_argument(c.arg), c.quoted);
    }
    const std::vector<std::wstring> args = {L"/TN", L"Velmoran (a&b)", L"/F"};
    EXPECT_EQ(build_command_line(L"C:\\windows\\system32\\schtasks.exe", args),
              L"\"C:\\windows\\system32\\schtasks.exe\" /TN \"Velmoran (a&b)\" /F");
}

// Lengths can change in either direction: İ grows from two bytes to three, and the Kelvin sign
// shrinks from three to one, so the result cannot simply be written over the input.
TEST(LowerCase, FullUnicodeMappingWithFinalSigma) {
    struct Case { std::string_view in; std::string_view out; };
    // In a new row, a hex escape swallows any hex digits that follow it, so text starting with a
    // digit or a letter from a to f must go in a separate literal.
    const Case cases[] = {
        {"C:\\Program Files\\Example\\App.EXE", "c:\\program files\\example\\app.exe"},
        {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},                                  // ÉTÉ -> été
        {"\xC4\xB0", "i\xCC\x87"},                                                   // İ -> i + combining dot
        {"\xCE\x9F\xCE\xA3", "\xCE\xBF\xCF\x82"},                                    // ΟΣ -> ος (word-final)
        {"\xCE\xA3\xCE\x9F", "\xCF\x83\xCE\xBF"},                                    // ΣΟ -> σο (not final)
        {"\xCE\xA3", "\xCF\x83"},                                                    // Σ alone -> σ
        {"\xCE\x9F\xCE\xA3.exe", "\xCE\xBF\xCF\x83.exe"},                            // "." is skipped, a letter follows
        {"\xCE\x9F\xCE\xA3 A", "\xCE\xBF\xCF\x82 a"},                                // a space ends the word
        {"\xD0\x96\xD0\xA3\xD0\x9A", "\xD0\xB6\xD1\x83\xD0\xBA"},                    // ЖУК -> жук
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                                    // Deseret, outside the BMP
        {"\xE2\x84\xAA", "k"},                                                       // Kelvin sign
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.in));
        EXPECT_EQ(unicode_lower(c.in), c.out);
    }
}

// The shell:AppsFolder prefix marks an id rather than a file path, so its case is kept.
TEST(AppId, PathsLowerCasedAppsFolderIdsKept) {
    EXPECT_EQ(app_id_from_path("C:\\Windows\\NOTEPAD.EXE"), "c:\\windows\\notepad.exe");
    EXPECT_EQ(app_id_from_path("shell:AppsFolder\\Microsoft.Example_8wekyb3d8bbwe!App"),
              "shell:AppsFolder\\Microsoft.Example_8wekyb3d8bbwe!App");
}

// One rule makes File Explorer's id for the dock and the settings program, from the folder given
// and from this process's WINDIR alike.
TEST(AppId, ExplorerIdForEveryWindir) {
    for (const test::ExplorerIdCase& c : test::explorer_id_cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(explorer_id_for(c.windir), c.id);
        // Has to be a named local: it must live until explorer_id() has read WINDIR.
        test::WindirAs windir(c.windir);
        EXPECT_EQ(explorer_id(), c.id);
    }
}

TEST(AppId, TaskbarStyleRule) {
    // The rows fit one order of tests: tool rejects first, then app accepts, even for an owned or
    // non-activating window, and after that an owner or noactivate rejects. So tool | app is not
    // listed, while app with an owner is.
    constexpr uint32_t tool = 0x80, app = 0x40000, noactivate = 0x08000000;
    struct Case { uint32_t ex; bool owned; bool listed; };
    const Case cases[] = {
        {0, false, true},           {noactivate, false, false}, {noactivate | app, false, true},
        {0, true, false},           {app, true, true},          {tool, false, false},
        {tool | app, false, false}, {tool | app, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.ex << " owned=" << c.owned);
        EXPECT_EQ(is_taskbar_style(c.ex, c.owned), c.listed);
    }
}

// Whitespace is trimmed at both ends only, and what is left must equal "1": a 1 followed by a line
// break passes, "1 1" and "11" do not. Empty text means no auto-hide.
TEST(TaskbarOriginal, OnlyATrimmedOneMeansAutoHide) {
    struct Case { std::string_view text; bool auto_hide; };
    const Case cases[] = {{"1", true}, {" 1\r\n", true}, {"\t1 ", true}, {"0", false},
                          {"", false}, {"11", false},    {"1 1", false}, {"yes", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(taskbar_original_auto_hide(c.text), c.auto_hide);
    }
}

TEST(TaskXml, EscapesPrincipalAndPathButNotTheNames) {
    EXPECT_EQ(xml_escape("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e'f");
    // The input is taken as raw text, so the & of an existing entity is escaped again. The & must
    // not be replaced after the other characters, or the entities made for them would be escaped a
    // second time.
    EXPECT_EQ(xml_escape("&lt;"), "&amp;lt;");
    EXPECT_EQ(autostart_task_name("A&B"), "Velmoran (A&B)");
    EXPECT_EQ(autostart_task_name(std::nullopt), "Velmoran ()");
    EXPECT_EQ(autostart_principal("DOM", "ana"), "DOM\\ana");
    EXPECT_EQ(autostart_principal(std::nullopt, "ana"), "ana");
    EXPECT_EQ(autostart_principal("DOM", std::nullopt), std::nullopt);

    const std::string xml = autostart_task_xml("DOM\\A&B", "C:\\A&B <\"x\">\\velmoran.exe");
    EXPECT_TRUE(xml.starts_with("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<Task version=\"1.2\" "
                                "xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\n"));
    EXPECT_NE(xml.find("      <UserId>DOM\\A&amp;B</UserId>\n    </LogonTrigger>"), std::string::npos);
    EXPECT_NE(xml.find("    <Principal id=\"Author\">\n      <UserId>DOM\\A&amp;B</UserId>\n"
                       "      <LogonType>InteractiveToken</LogonType>\n      <RunLevel>LeastPrivilege</RunLevel>\n"),
              std::string::npos);
    // Context must repeat the principal's id, Author, since that is how the task ties its action
    // to the account.
    EXPECT_NE(xml.find("  <Actions Context=\"Author\">\n    <Exec>\n"
                       "      <Command>C:\\A&amp;B &lt;&quot;x&quot;&gt;\\velmoran.exe</Command>\n    </Exec>\n"
                       "  </Actions>\n</Task>\n"),
              std::string::npos);
    EXPECT_NE(xml.find("<Description>Starts the Velmoran dock when you sign in. Turn it off in Velmoran "
                       "Settings.</Description>"),
              std::string::npos);
    // PT0S is a zero duration, which the Task Scheduler takes as no time limit; with a limit, a
    // long-running dock would be stopped.
    EXPECT_NE(xml.find("<ExecutionTimeLimit>PT0S</ExecutionTimeLimit>\n    <Priority>4</Priority>"), std::string::npos);
    EXPECT_EQ(xml.find('\r'), std::string::npos);
    EXPECT_EQ(xml.find("<Arguments"), std::string::npos);

    EXPECT_EQ(run_value_text(L"C:\\A&B \"x\"\\velmoran.exe"), L"\"C:\\A&B \"x\"\\velmoran.exe\"");
    // The two UTF-8 bytes of é become the one unit 0x00E9, stored low byte first as E9 00 after
    // the byte order mark FF FE.
    const std::vector<uint8_t> bytes = utf16le_with_bom("<\xC3\xA9");
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xFF, 0xFE, '<', 0, 0xE9, 0}));
}

TEST(FeedbackLink, PercentEncodesSubjectAndBody) {
    // Letters, digits and - . _ ~ pass; the rest is encoded byte by byte in UTF-8, so é takes two
    // escapes, and a space is %20, not +.
    EXPECT_EQ(percent_encode("a-Z.0_~ ()\r\n\xC3\xA9"), "a-Z.0_~%20%28%29%0D%0A%C3%A9");
    // The expected text spells out version and bitness, so it has to be changed along with them.
    EXPECT_EQ(feedback_mail_link(),
              std::string("mailto:") + kFeedbackAddress +
                  "?subject=Velmoran%20feedback%20%28v1.1.0%29"
                  "&body=%0D%0A%0D%0A---%0D%0AVelmoran%201.1.0%20%2864-bit%29");
}

}  // namespace
}  // namespace vm
