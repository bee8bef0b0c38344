/*
 * Builds the texts for starting the dock at sign-in: a scheduled task's name, principal and XML,
 * and a quoted path for a Run value. The XML declares UTF-16 but is assembled as UTF-8, so it has
 * to go through utf16le_with_bom before it is stored as bytes.
 */
#include "shell/task_xml.h"

#include "base/text.h"

namespace vm {

// Works in one pass over the input, so the ampersand of an inserted entity is not escaped again.
std::string xml_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// A missing user leaves the parentheses empty, whereas autostart_principal returns nothing.
std::string autostart_task_name(std::optional<std::string_view> user_name) {
    return "Velmoran (" + std::string(user_name.value_or("")) + ")";
}

// Domain PC and user ana give PC\ana; without a domain just ana.
std::optional<std::string> autostart_principal(std::optional<std::string_view> user_domain,
                                               std::optional<std::string_view> user_name) {
    if (!user_name) return std::nullopt;
    if (user_domain) return std::string(*user_domain) + "\\" + std::string(*user_name);
    return std::string(*user_name);
}

std::string autostart_task_xml(std::string_view principal, std::string_view dock_path) {
    // Both values are escaped before insertion, since an ampersand in a folder name would break
    // the XML.
    const std::string user = xml_escape(principal);
    const std::string command = xml_escape(dock_path);
    std::string x;
    x += "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n";
    x += "<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\n";
    x += "  <RegistrationInfo>\n";
    x += "    <Description>Starts the Velmoran dock when you sign in. Turn it off in Velmoran Settings.</Description>\n";
    x += "  </RegistrationInfo>\n";
    x += "  <Triggers>\n";
    x += "    <LogonTrigger>\n";
    x += "      <Enabled>true</Enabled>\n";
    // The same user as in the principal below, so the task fires at that user's sign-in and runs
    // in their session.
    x += "      <UserId>" + user + "</UserId>\n";
    x += "    </LogonTrigger>\n";
    x += "  </Triggers>\n";
    x += "  <Principals>\n";
    x += "    <Principal id=\"Author\">\n";
    x += "      <UserId>" + user + "</UserId>\n";
    x += "      <LogonType>InteractiveToken</LogonType>\n";
    x += "      <RunLevel>LeastPrivilege</RunLevel>\n";
    x += "    </Principal>\n";
    x += "  </Principals>\n";
    x += "  <Settings>\n";
    x += "    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>\n";
    x += "    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>\n";
    x += "    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>\n";
    // A zero duration means no time limit; the scheduler's default would end a long-running dock.
    x += "    <ExecutionTimeLimit>PT0S</ExecutionTimeLimit>\n";
    x += "    <Priority>4</Priority>\n";
    x += "  </Settings>\n";
    x += "  <Actions Context=\"Author\">\n";
    x += "    <Exec>\n";
    x += "      <Command>" + command + "</Command>\n";
    x += "    </Exec>\n";
    x += "  </Actions>\n";
    x += "</Task>\n";
    return x;
}

std::vector<uint8_t> utf16le_with_bom(std::string_view text) {
    std::vector<uint8_t> out = {0xFF, 0xFE};
    // wchar_t is 16 bits on Windows, so characters beyond the basic plane already arrive as two
    // surrogates. The low byte goes first: A (0x0041) becomes 41 00.
    for (wchar_t w : utf8_to_wide(text)) {
        out.push_back(static_cast<uint8_t>(w & 0xFF));
        out.push_back(static_cast<uint8_t>((w >> 8) & 0xFF));
    }
    return out;
}

// The quotes keep a path with spaces together as one program name.
std::wstring run_value_text(std::wstring_view dock_path) { return L"\"" + std::wstring(dock_path) + L"\""; }

}  // namespace vm
