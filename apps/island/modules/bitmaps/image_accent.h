#pragma once
// The representative colour of a picture: the most colourful of its three most common colour
// boxes, averaged with its neighbour boxes (pure: no windows.h).
#include <cstddef>
#include <cstdint>

#include "settings/colors.h"

// Over premultiplied B8G8R8A8 pixels; false when no pixel qualifies (too transparent, too dark
// or light, or grey).
bool ComputeImageAccent(const std::uint8_t* bgra, std::size_t pixelCount, IslandColor& out);
// The accent stored in a decoded record: the computed colour made to stand out against the
// pill background (a transparent background counts as the dark default), else DefaultAccent.
IslandColor ImageAccent(const std::uint8_t* bgra, std::size_t pixelCount, IslandColor pillBackground);
