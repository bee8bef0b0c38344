#pragma once
// The cut of a text that comes from outside a program (a title, a name, an answer from the web):
// one rule for the dock, the island and the settings program, applied once where the text
// enters, so that nothing downstream lays out or draws an unbounded text (no windows.h).
#include <cstddef>
#include <string>
#include <string_view>

namespace vm {

// A line of text is cut past this many units: a title scrolling at 26-42 units a second shows
// 500 units over a minute or more, longer than anyone reads along.
constexpr std::size_t kLineTextMostUnits = 500;
// A letter with its marks, joiners and selectors is drawn as one stack: past this many units
// no script needs more, and a stack of hundreds costs every frame that draws it.
constexpr std::size_t kClusterMostUnits = 32;
// Whether `c` joins the letter before it (combining marks of the common scripts, joiners,
// variation selectors, skin tones and tags).
bool extends_cluster(char32_t c);
// `text` when it has at most `most` units and no cluster of more than kClusterMostUnits, else
// its first `most` units or the part before the unit that makes a cluster too long (a
// surrogate pair is not split, zero-width joiners at its end are left out so that the ellipsis
// joins no cluster), and "\u2026". Any `most` is taken, the largest size included.
std::wstring cut_for_line(const std::wstring& text, std::size_t most = kLineTextMostUnits);
// `text` and then `tail` (an ellipsis, a quote, a separator and what follows it), with the
// zero-width joiners at the end of `text` left out: `tail` joins no cluster of `text`. Marks at
// the start of `tail` still stack on the character before them; a cut of the whole bounds them.
std::wstring append_unjoined(std::wstring text, std::wstring_view tail);
// The same cut of a UTF-8 text, counted in the same UTF-16 units; a text that needs no cut comes
// back byte for byte. Only the part that can be kept is decoded, so a text of any length costs
// no more than one of `most` units.
std::string cut_for_line_utf8(std::string_view text, std::size_t most = kLineTextMostUnits);

}  // namespace vm
