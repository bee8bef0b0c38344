#pragma once
// The audio fingerprint the recognition service receives: the strongest spectral peaks of a
// 16 kHz mono recording in four bands, packed into a record with a CRC-32 (pure: no windows.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SongPeak {
    std::uint32_t pass = 0;
    std::uint16_t magnitude = 0;
    std::uint16_t bin = 0;  // corrected frequency bin, 64 per FFT bin
    bool operator==(const SongPeak&) const = default;
};

struct SongSignature {
    std::vector<SongPeak> bands[4];
    std::uint32_t consumed = 0;  // samples analysed, a multiple of 128
    std::size_t PeakCount() const;
    bool operator==(const SongSignature&) const = default;
};

// The band of a corrected bin, or -1 outside 250..5500 Hz.
int SongPeakBand(std::uint32_t correctedBin);
SongSignature BuildSongSignature(const std::vector<std::int16_t>& samples);
std::vector<std::uint8_t> EncodeSongSignature(const SongSignature& signature);
std::string SongSignatureUri(const SongSignature& signature);

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size);
std::string Base64Encode(const std::vector<std::uint8_t>& bytes);

// Radix-2 forward transform in place (n a power of two), single precision, no scaling.
struct FftTables {
    std::vector<float> cosTable, sinTable;  // of -2*pi*l/n, l < n/2
    std::vector<std::uint32_t> reversed;
    explicit FftTables(std::size_t n);
};
void ForwardFft(const FftTables& tables, float* re, float* im);
