// The signature against a reference written straight from the format's description (double
// precision, a recursive transform), on generated recordings; the record against hand-made
// peak lists and a bitwise CRC-32.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>

#include "song/song_signature.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// One expected peak: the spectrum it lies in, its scaled logarithmic strength, and its frequency
// in 64ths of a spectral bin.
struct RefPeak {
    std::uint32_t pass;
    int magnitude;
    int bin;
};

// Splits the input into even and odd halves, transforms each and joins them in place. The length
// must be a power of two, since each level halves it until one value is left; the result is not
// normalised.
void RefFft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    if (n == 1) return;
    std::vector<std::complex<double>> even(n / 2), odd(n / 2);
    for (std::size_t i = 0; i < n / 2; ++i) {
        even[i] = a[2 * i];
        odd[i] = a[2 * i + 1];
    }
    RefFft(even);
    RefFft(odd);
    for (std::size_t k = 0; k < n / 2; ++k) {
        // One product serves two outputs, because the factor for k + n/2 is the negative of the
        // one for k.
        const std::complex<double> t = std::polar(1.0, -2.0 * kPi * double(k) / double(n)) * odd[k];
        a[k] = even[k] + t;
        a[k + n / 2] = even[k] - t;
    }
}

// The remainder of a negative int is negative in C++: -46 % 256 is -46, and the added 256 turns it
// into row 210.
int Mod256(int x) { return ((x % 256) + 256) % 256; }

// Runs the whole analysis and keeps the peaks of one band, so the caller repeats it for each band.
// Slow, but it shares no state between calls.
std::vector<RefPeak> ReferencePeaks(const std::vector<std::int16_t>& samples, int bandWanted, std::uint32_t& consumed) {
    std::vector<RefPeak> out;
    std::vector<int> ring(2048, 0);
    // A real transform of 2048 samples has 1025 distinct bins, 0 to 1024. Both histories hold 256
    // spectra and start at zero.
    std::vector<std::vector<double>> power(256, std::vector<double>(1025, 0)), spread = power;
    int write = 0, index = 0, count = 0;
    consumed = 0;
    // Samples after the last full block of 128 are neither analysed nor counted in consumed.
    for (std::size_t block = 0; block + 128 <= samples.size(); block += 128) {
        for (int i = 0; i < 128; ++i) {
            ring[write] = samples[block + i];
            write = (write + 1) % 2048;
        }
        consumed += 128;
        std::vector<std::complex<double>> x(2048);
        // After the block is stored, write points at the oldest sample, so reading from there puts
        // the window in time order.
        for (int i = 0; i < 2048; ++i) {
            // A Hann window of 2049 steps entered at 1 leaves out the zero at each end, so every
            // sample has some weight.
            const double w = 1024 * (0.5 - 0.5 * std::cos(2 * kPi * (i + 1) / 2049));
            x[i] = ring[(write + i) % 2048] * w;
        }
        RefFft(x);
        std::vector<double> p(1025), s(1025);
        // The floor keeps the power above zero in silence.
        for (int k = 0; k < 1025; ++k) p[k] = std::max(std::norm(x[k]) / 131072, 1e-10);
        power[index] = p;
        s = p;
        // Each bin takes the largest of itself and the next two, read from p so that a maximum
        // does not travel further. Bins 1023 and 1024 keep their own value.
        for (int k = 0; k < 1023; ++k) s[k] = std::max(p[k], std::max(p[k + 1], p[k + 2]));
        for (int k = 0; k < 1025; ++k) {
            double v = s[k];
            // The new maxima are also pushed back into the rows 1, 3 and 6 spectra earlier. The
            // running v goes along, so each older row takes in what the rows before it held as
            // well.
            for (int o : {-1, -3, -6}) {
                v = std::max(v, spread[Mod256(index + o)][k]);
                spread[Mod256(index + o)][k] = v;
            }
        }
        spread[index] = s;
        // From here index is one past the newest spectrum, so index - 46 is the row 45 spectra
        // before it. At count 46 that is row 0, the first spectrum, reported as pass 0.
        index = (index + 1) % 256;
        ++count;
        if (count <= 45) continue;
        const auto& F = power[Mod256(index - 46)];
        const auto& G = spread[Mod256(index - 49)];
        // The limits keep the neighbours inside the row: b - 10 is at least 0 and b + 8 at most
        // 1022.
        for (int b = 10; b <= 1014; ++b) {
            const double v = F[b];
            // The spread value at b - 1 covers bins b - 1 to b + 1, so this drops a bin that is
            // weaker than what lies around it.
            if (v < 1.0 / 64 || G[b - 1] > v) continue;
            double m = 0;
            for (int o : {-10, -7, -4, -3, 1, 2, 5, 8}) m = std::max(m, G[b + o]);
            if (m >= v) continue;
            // The rows are spread over time on both sides of the candidate at -46. Modulo 256, 165
            // to 200 are -91 to -56, which is 45 to 10 spectra earlier, and 214 to 249 are -42 to
            // -7, which is 4 to 39 later.
            for (int o : {-53, -45, 165, 172, 179, 186, 193, 200, 214, 221, 228, 235, 242, 249})
                m = std::max(m, spread[Mod256(index + o)][b - 1]);
            if (m >= v) continue;
            // The offset puts the floor of 1/64 at about zero, so clamped neighbours never give a
            // negative strength.
            auto mag = [](double q) { return std::log(q) * 1477.3 + 6144; };
            const double magnitude = mag(v), before = mag(std::max(1.0 / 64, F[b - 1])),
                         after = mag(std::max(1.0 / 64, F[b + 1]));
            // The curvature of a parabola through the three strengths. Zero or less means there is
            // no top between the neighbours, and the division below would be meaningless.
            const double d1 = 2 * magnitude - before - after;
            if (d1 <= 0) continue;
            // The top is placed in 64ths of a bin. With b = 100 and strengths 100, 300 and 200, d1
            // is 300 and the shift 10.67, which gives 6410.
            const double corrected = std::trunc(b * 64 + (after - before) * 32 / d1);
            if (corrected < 0 || corrected > 65535) continue;
            const double f = corrected * 16000.0 / 2 / 1024 / 64;
            // The lower edges belong to their band, and 5500 Hz still belongs to the last one.
            const int band = f < 250 ? -1 : f < 520 ? 0 : f < 1450 ? 1 : f < 3500 ? 2 : f <= 5500 ? 3 : -1;
            if (band != bandWanted) continue;
            out.push_back({std::uint32_t(count - 46), int(std::trunc(magnitude)), int(corrected)});
        }
    }
    return out;
}

// Tones that change every quarter second, over a little noise: music enough for peaks.
std::vector<std::int16_t> Melody(std::size_t n, unsigned seed) {
    static const double notes[] = {262, 330, 392, 523, 659, 784, 1047, 1319, 1568, 2093, 2637, 3136, 4186, 5274};
    std::vector<std::int16_t> out(n);
    unsigned state = seed;
    double phase[3] = {};
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t step = i / 4000;
        double v = 0;
        for (int voice = 0; voice < 3; ++voice) {
            // The seed shifts the starting note as well as the noise, so two seeds give different
            // tunes.
            const double f = notes[(step * (voice + 3) + voice * 5 + seed) % 14];
            phase[voice] += 2 * kPi * f / 16000;
            v += std::sin(phase[voice]) * (3000 + 1500 * voice);
        }
        // Unsigned arithmetic wraps by definition, so a seed gives the same noise on every
        // platform.
        state = state * 1103515245u + 12345u;
        // The noise lies between -1024 and 1023 and the voices sum to at most 13500, so the cast
        // below stays in range.
        v += double(int(state >> 16 & 0x7FF) - 1024);
        out[i] = std::int16_t(v);
    }
    return out;
}

}  // namespace

TEST(SongSignature, MatchesTheReferenceOnGeneratedRecordings) {
    for (unsigned seed : {1u, 7u}) {
        SCOPED_TRACE(seed);
        // The extra 77 samples do not fill a block: of 48077 only 48000 are consumed.
        const std::vector<std::int16_t> samples = Melody(16000 * 3 + 77, seed);
        const SongSignature sig = BuildSongSignature(samples);
        std::size_t total = 0;
        for (int band = 0; band < 4; ++band) {
            SCOPED_TRACE(band);
            std::uint32_t consumed = 0;
            const std::vector<RefPeak> want = ReferencePeaks(samples, band, consumed);
            EXPECT_EQ(sig.consumed, consumed);
            // Stops here on a different count, since the loop indexes both lists together.
            ASSERT_EQ(sig.bands[band].size(), want.size());
            for (std::size_t i = 0; i < want.size(); ++i) {
                EXPECT_EQ(sig.bands[band][i].pass, want[i].pass);
                // Both values are cut to whole numbers, so a tiny rounding difference between the
                // two computations can move them by one.
                EXPECT_NEAR(sig.bands[band][i].magnitude, want[i].magnitude, 1);
                EXPECT_NEAR(sig.bands[band][i].bin, want[i].bin, 1);
            }
            total += want.size();
        }
        // Without this, two empty results would agree and the test would prove nothing.
        EXPECT_GT(total, 7u);
        EXPECT_EQ(sig.consumed, (16000u * 3 + 77) / 128 * 128);
    }
}

// The rings are kept between signatures: what a long, loud recording leaves in them must not
// reach the next one, whether shorter than the rings or as long.
TEST(SongSignature, ARecordingGivesTheSameSignatureAfterAnother) {
    // 80000 samples make 625 spectra, enough to overwrite all 256 rows more than twice.
    std::vector<std::int16_t> loud = Melody(16000 * 5, 11);
    // Four times the peak of the melody exceeds 16 bits, so the product is clamped before the cast
    // and clips instead of wrapping.
    for (std::int16_t& v : loud) v = std::int16_t(std::clamp(v * 4, -32768, 32767));
    // 16000 samples fill 125 of the 256 rows, and 48000 make 375 spectra and go round once.
    for (std::size_t n : {std::size_t(16000), std::size_t(16000 * 3)}) {
        SCOPED_TRACE(n);
        const std::vector<std::int16_t> samples = Melody(n, 5);
        const SongSignature first = BuildSongSignature(samples);
        EXPECT_GT(first.PeakCount(), 0u);
        (void)BuildSongSignature(loud);
        EXPECT_TRUE(BuildSongSignature(samples) == first);
    }
}

TEST(SongSignature, ShortOrSilentRecordingsHaveNoPeaks) {
    // Only full blocks count: 127 samples give nothing, and 300 give two blocks, 256 samples.
    struct Case { std::size_t samples; std::uint32_t consumed; };
    for (const Case c : {Case{0, 0}, Case{127, 0}, Case{128, 128}, Case{300, 256}, Case{16000 * 2, 32000}}) {
        SCOPED_TRACE(c.samples);
        const SongSignature sig = BuildSongSignature(std::vector<std::int16_t>(c.samples, 0));
        EXPECT_EQ(sig.consumed, c.consumed);
        EXPECT_EQ(sig.PeakCount(), 0u);
    }
    // Fewer than 46 spectra: a loud tone still yields nothing.
    const SongSignature early = BuildSongSignature(std::vector<std::int16_t>(Melody(45 * 128, 3)));
    EXPECT_EQ(early.PeakCount(), 0u);
}

TEST(SongSignature, BandEdges) {
    // The bins are in 64ths, about 0.122 Hz each, so 2048 is exactly 250 Hz. The 520 Hz edge falls
    // at 4259.84, between 4259 and 4260; 5500 Hz is exactly 45056 and still inside.
    struct Case { std::uint32_t bin; int band; };
    const Case cases[] = {{2047, -1}, {2048, 0}, {4259, 0}, {4260, 1}, {11878, 1}, {11879, 2},
                          {28671, 2}, {28672, 3}, {45056, 3}, {45057, -1}, {0, -1}};
    for (const Case& c : cases) EXPECT_EQ(SongPeakBand(c.bin), c.band) << c.bin;
}

namespace {

std::uint32_t BitwiseCrc(const std::uint8_t* p, std::size_t n) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // Subtracting the low bit from zero gives all ones or all zeros, so the polynomial is
        // applied only when the bit shifted out is set.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}
std::uint32_t At32(const std::vector<std::uint8_t>& r, std::size_t i) {
    std::uint32_t v;
    // Copied because the offset need not be aligned, as at byte 70 below. The value is read in the
    // byte order of the machine, little-endian here.
    std::memcpy(&v, &r[i], 4);
    return v;
}

}  // namespace

TEST(SongSignature, TheRecordLayout) {
    SongSignature empty;
    empty.consumed = 1280;
    const std::vector<std::uint8_t> header = EncodeSongSignature(empty);
    // With no peaks the record is 48 bytes of header and an 8-byte section prefix; the two length
    // fields then count only that prefix.
    ASSERT_EQ(header.size(), 56u);
    EXPECT_EQ(At32(header, 0), 0xCAFE2580u);
    EXPECT_EQ(At32(header, 8), 8u);
    EXPECT_EQ(At32(header, 12), 0x94119C00u);
    EXPECT_EQ(At32(header, 28), 0x18000000u);
    EXPECT_EQ(At32(header, 40), 1280u + 3840u);
    EXPECT_EQ(At32(header, 44), 0x007C0000u);
    EXPECT_EQ(At32(header, 48), 0x40000000u);
    EXPECT_EQ(At32(header, 52), 8u);
    for (std::size_t i : {16, 20, 24, 32, 36}) EXPECT_EQ(At32(header, i), 0u);
    // The checksum starts at byte 8, after the first word and the checksum itself, and runs to the
    // end.
    EXPECT_EQ(At32(header, 4), BitwiseCrc(header.data() + 8, 48));

    // Band 1: passes 3 and 300 (a gap of 297, escaped); band 3: one peak; bands 0 and 2 empty.
    SongSignature sig;
    sig.consumed = 128;
    sig.bands[1] = {{3, 0x1234, 0x5678}, {300, 7, 9000}};
    sig.bands[3] = {{0, 1, 45056}};
    const std::vector<std::uint8_t> r = EncodeSongSignature(sig);
    // A section is a four-byte tag, a length and the peaks. The first peak takes 5 bytes: delta,
    // strength and bin. The second adds an escape: 0xFF, the absolute pass 300 in four bytes, then
    // a delta of 0. The length of 15 leaves out the padding.
    const std::vector<std::uint8_t> band1 = {0x41, 0x00, 0x03, 0x60, 15, 0, 0, 0,
                                             3, 0x34, 0x12, 0x78, 0x56,
                                             0xFF, 0x2C, 0x01, 0, 0, 0, 0x07, 0, 0x28, 0x23,
                                             0};  // padding to four
    // 13 bytes are padded to 16. The bands without peaks leave no section at all.
    const std::vector<std::uint8_t> band3 = {0x43, 0x00, 0x03, 0x60, 5, 0, 0, 0, 0, 1, 0, 0x00, 0xB0, 0, 0, 0};
    std::vector<std::uint8_t> sections = band1;
    sections.insert(sections.end(), band3.begin(), band3.end());
    ASSERT_EQ(r.size(), 56 + sections.size());
    EXPECT_EQ(std::vector<std::uint8_t>(r.begin() + 56, r.end()), sections);
    // The sections are 24 and 16 bytes, so both length fields hold 48.
    EXPECT_EQ(At32(r, 8), sections.size() + 8);
    EXPECT_EQ(At32(r, 52), sections.size() + 8);
    EXPECT_EQ(At32(r, 4), BitwiseCrc(r.data() + 8, r.size() - 8));

    // A gap of exactly 255 is escaped too; 254 is a plain delta.
    SongSignature gaps;
    // 0xFF marks an escape, so 255 cannot be written as a delta. The peaks start at byte 64, after
    // 56 bytes and the section's 8; the second begins 5 bytes later, at 69.
    gaps.bands[0] = {{254, 1, 2048}, {509, 1, 2048}};
    const std::vector<std::uint8_t> g = EncodeSongSignature(gaps);
    EXPECT_EQ(g[64], 254);
    EXPECT_EQ(g[69], 0xFF);
    EXPECT_EQ(At32(g, 70), 509u);
    EXPECT_EQ(g[74], 0);
}

TEST(SongSignature, Base64AndTheDataUri) {
    struct Case { const char* in; const char* out; };
    // The inputs end in one, two and no leftover bytes, for two, one and no padding characters.
    // The last has bytes above 127, which must not be read as negative, and yields the slash of
    // the alphabet.
    for (const Case c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
                         Case{"foobar", "Zm9vYmFy"}, Case{"\xff\xfe", "//4="}}) {
        const std::string in = c.in;
        EXPECT_EQ(Base64Encode(std::vector<std::uint8_t>(in.begin(), in.end())), c.out);
    }
    const std::string uri = SongSignatureUri(SongSignature{});
    EXPECT_EQ(uri.rfind("data:audio/vnd.shazam.sig;base64,", 0), 0u);
    // 56 bytes are 19 groups of three, the last one padded, and each becomes four characters: 76.
    EXPECT_EQ(uri.size(), 33u + 76u);  // 56 bytes in base64
    // The usual check input for CRC-32, so the function is tied to the published value and not
    // just to the loop above.
    const std::string check = "123456789";
    EXPECT_EQ(Crc32(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()), 0xCBF43926u);
}
