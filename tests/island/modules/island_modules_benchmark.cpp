// Run by hand: decoding the largest image with its accent against the accent pass alone, and
// the JSON helpers over a body of the size limit. Prints milliseconds per run.
#include <windows.h>
#include <objbase.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "bitmaps/bitmaps.h"
#include "bitmaps/image_accent.h"
#include "support/wic_png.h"
#include "web/http.h"
#include "web/json.h"

namespace {

// Averages wall time over the runs on the steady clock, so a change of system time can't bend a
// figure. The count must be above zero, as it is the divisor.
template <class F>
double MsPerRun(int runs, F f) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / runs;
}

}  // namespace

int main() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const UINT size = 2048;
    std::vector<std::uint8_t> pixels(size_t(size) * size * 4);
    // The multiplication scatters neighbouring values, so the image isn't flat: byte 0 becomes 0
    // and byte 1 becomes 187.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t((i * 2654435761u) >> 13);
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    const std::vector<std::uint8_t> png = vm::test::wic_png(size, size, pixels);
    BitmapPixels out;
    // Must come before the accent timing, which reads the pixels this call leaves in the output.
    const double decode = MsPerRun(5, [&] { DecodeImageBytes(png, out); });
    IslandColor accent;
    const double accentOnly = MsPerRun(5, [&] { ComputeImageAccent(out.pixels.data(), size_t(size) * size, accent); });
    std::printf("decode 2048x2048 with accent: %.1f ms; accent pass alone: %.1f ms; decode alone: %.1f ms\n", decode,
                accentOnly, decode - accentOnly);

    // The filling loop stops 200 bytes early because one more 49-byte object and the 15-byte tail
    // still follow; the body ends below the limit.
    std::string body = "[";
    while (body.size() < kHttpBodyLimit - 200) body += "{\"id\":\"42\",\"name\":\"caf\\u00e9 \\\"x\\\"\",\"n\":{\"a\":1}},";
    body += "{\"last\":\"yes\"}]";
    std::string raw;
    // The key sits in the last object, so the search has to cross the whole body.
    const double find = MsPerRun(20, [&] { JsonFindString(body, "last", raw); });
    size_t count = 0;
    const double split = MsPerRun(5, [&] { count = JsonSplitObjects(body).size(); });
    // Offset 1 is the brace of the first object, just after the opening bracket.
    const double object = MsPerRun(20, [&] { JsonObjectAt(body, 1); });
    std::printf("JSON over %zu bytes: find last key %.2f ms; split into %zu objects %.1f ms; first object %.3f ms\n",
                body.size(), find, count, split, object);
    CoUninitialize();
    return 0;
}
