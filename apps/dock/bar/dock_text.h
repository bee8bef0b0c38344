#pragma once
// The dock's user-visible texts in English and Spanish: menus, item labels, tray buttons and
// the panel all read this one table.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vm {

inline constexpr std::size_t kDockTextRows = 48;

// Rows named where code reads them by meaning.
enum DockTextRow : std::size_t {
    kTextOpen = 0,
    kTextStart = 11,
    kTextRemove = 12,
    kTextHiddenIcons = 30,
    kTextNetwork = 31,
    kTextVolume = 32,
    kTextEthernet = 33,
    kTextWifi = 34,
    kTextOffline = 35,
    kTextMuted = 36,
    kTextNoAudio = 37,
    kTextQuickSettings = 38,
    kTextNotifications = 39,
};

// A row in one language: 1 Spanish, anything else English. A row past the table is empty.
std::string_view dock_text_in(std::uint8_t language, std::size_t row);

// The dock's language: 1 Spanish, 2 English; chosen from the Windows UI language the first
// time a text is asked for while nothing set it.
std::uint8_t dock_language();
// A row in the dock's language.
std::string_view dock_text(std::size_t row);

}  // namespace vm
