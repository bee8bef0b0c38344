#pragma once
// The maker's addresses: the web site and the "mailto:" link of the feedback entries (no windows.h).
#include <string>
#include <string_view>

namespace vm {

inline constexpr char kProductVersion[] = "1.1.0";
// Where feedback mail goes; change it here.
inline constexpr char kFeedbackAddress[] = "feedback@velmoran.app";
// The maker's web site, opened by the dock's menu and the settings program.
inline constexpr std::string_view kMakerSite = "https://velmoran.app/";

// Keeps ASCII letters, digits and "-._~"; every other UTF-8 byte becomes %XX (upper-case hex).
std::string percent_encode(std::string_view text);
std::string feedback_mail_link();

}  // namespace vm
