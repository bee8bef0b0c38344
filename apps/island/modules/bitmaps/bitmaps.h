#pragma once
// The island's image converters: encoded image bytes through the Windows Imaging Component, and
// icons drawn into a square. Both report failure only by their result.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "state/island_shared.h"
#include "state/live_state.h"

// Decodes frame 0 of an encoded image (1..2048 pixels each way) with its accent; `out` is
// replaced only on success. The calling thread has COM initialised.
bool DecodeImageBytes(const std::vector<std::uint8_t>& bytes, BitmapPixels& out);
// The icon drawn at size x size, premultiplied (or opaque where coloured when the icon has no
// alpha); none for a null icon. The caller keeps the icon.
SharedPixels IconToBitmapPixels(HICON icon, int size);
// The pixel rules after drawing: premultiply partly transparent pixels, or derive an alpha.
void FinishIconPixels(std::vector<std::uint8_t>& bgra);
