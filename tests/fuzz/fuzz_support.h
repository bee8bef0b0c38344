#pragma once
// What the fuzz targets share: the fuzzer's bytes as the texts the programs meet, and a check
// that stops the run with a message the log shows.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// wchar_t is 32 bits here and 16 on Windows: texts hold UTF-16 units (up to 0xFFFF) only, as
// the programs see them there.
inline std::wstring Utf16Units(std::string_view bytes) {
    std::wstring out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        out += wchar_t(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return out;
}

// The programs decode island.ini's other bytes through the ANSI code page; Latin-1 stands in.
inline std::wstring Latin1(std::string_view bytes) {
    std::wstring out;
    for (char c : bytes) out += wchar_t(static_cast<unsigned char>(c));
    return out;
}

// Any units, lone surrogates and NUL included.
inline std::wstring ConsumeUnits(FuzzedDataProvider& p, std::size_t max_units) {
    return Utf16Units(p.ConsumeRandomLengthString(max_units * 2));
}

// Well-formed UTF-16 without NUL made of any units: NULs dropped, a surrogate made a pair.
inline std::wstring CleanText(const std::wstring& units) {
    std::wstring out;
    for (wchar_t c : units) {
        if (c == 0) continue;
        if (c >= 0xD800 && c <= 0xDFFF) {
            out += wchar_t(0xD800 | (c & 0x3FF));
            out += wchar_t(0xDC00 | ((c >> 3) & 0x3FF));
        } else {
            out += c;
        }
    }
    return out;
}

// Well-formed UTF-16 without NUL: surrogates only in pairs.
inline std::wstring ConsumeCleanText(FuzzedDataProvider& p, std::size_t max_units) {
    return CleanText(ConsumeUnits(p, max_units));
}

inline bool IsCleanText(const std::wstring& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == 0) return false;
        if (c >= 0xDC00 && c <= 0xDFFF) return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        }
    }
    return true;
}

#define FUZZ_CHECK(condition)                                                              \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)
