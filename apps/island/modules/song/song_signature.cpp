/*
 * Reduces 16 kHz samples to spectral peaks and packs them for sending. BuildSongSignature slides a
 * 2048-sample window forward 128 samples at a time, transforms each position, and tests a spectrum
 * for peaks only once 45 later ones exist to compare it with. EncodeSongSignature turns the peaks
 * into a binary record, and SongSignatureUri wraps that record in Base64. The spectra live in one
 * work area shared by all calls, so concurrent builds take turns on its mutex.
 */
#include "song/song_signature.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace {

constexpr int kSize = 2048;
// Real input gives a mirrored spectrum, so 2048 / 2 + 1 bins hold all of it.
constexpr int kBins = 1025;
constexpr int kRing = 256;

// The second modulo step handles negative indexes, which C++ leaves negative: -1 becomes 255.
int Slot(int index) { return ((index % kRing) + kRing) % kRing; }

// Writes the low byte first, whatever the machine's own byte order.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
// Overwrites bytes that already exist; the vector must reach at least to at + 4.
void Set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = std::uint8_t(v >> (8 * i));
}

// Needs a positive value. The smallest power a peak may have, 1/64, comes out at about 0.
float Magnitude(float v) { return std::log(v) * 1477.3f + 6144.0f; }

}  // namespace

std::size_t SongSignature::PeakCount() const {
    return bands[0].size() + bands[1].size() + bands[2].size() + bands[3].size();
}

// n must be a power of two. The reversed table mirrors each index's bits: with n = 8, index 1
// (001) maps to 4 (100).
FftTables::FftTables(std::size_t n) : cosTable(n / 2), sinTable(n / 2), reversed(n) {
    const double pi = 3.14159265358979323846;
    for (std::size_t l = 0; l < n / 2; ++l) {
        cosTable[l] = float(std::cos(-2.0 * pi * double(l) / double(n)));
        sinTable[l] = float(std::sin(-2.0 * pi * double(l) / double(n)));
    }
    int bits = 0;
    while ((std::size_t(1) << bits) < n) ++bits;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t r = 0;
        for (int b = 0; b < bits; ++b)
            if (i & (std::size_t(1) << b)) r |= 1u << (bits - 1 - b);
        reversed[i] = r;
    }
}

void ForwardFft(const FftTables& t, float* re, float* im) {
    const std::size_t n = t.reversed.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = t.reversed[i];
        // Each pair is swapped once; without this test the second visit would undo the first.
        if (j > i) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        // Every stage shares the full-size tables by striding through them: for n = 2048 the step
        // is 1024 at length 2 and 1 at the last stage.
        const std::size_t half = len / 2, step = n / len;
        for (std::size_t start = 0; start < n; start += len) {
            for (std::size_t k = 0; k < half; ++k) {
                const float wr = t.cosTable[k * step], wi = t.sinTable[k * step];
                const std::size_t a = start + k, b = a + half;
                const float xr = re[b] * wr - im[b] * wi;
                const float xi = re[b] * wi + im[b] * wr;
                // The lower half is written first because both results need the old value at a.
                re[b] = re[a] - xr;
                im[b] = im[a] - xi;
                re[a] += xr;
                im[a] += xi;
            }
        }
    }
}

int SongPeakBand(std::uint32_t corrected) {
    // One unit is 16000 / 2048 / 64 Hz, so 8192 stands for 1000 Hz and falls in band 1.
    const double f = corrected * 0.1220703125;
    if (f < 250) return -1;
    if (f < 520) return 0;
    if (f < 1450) return 1;
    if (f < 3500) return 2;
    if (f <= 5500) return 3;
    return -1;
}

namespace {

// What every signature works with, made once: the window, the transform's tables, its buffers
// and the two rings of 256 spectra. A ring slot a signature wrote is zeroed again before the
// next signature, so a short recording costs its own slots, not the whole rings.
struct SignatureWork {
    std::vector<float> window = std::vector<float>(kSize);
    FftTables tables{kSize};
    std::vector<float> power = std::vector<float>(std::size_t(kRing) * kBins, 0.0f);
    std::vector<float> spread = std::vector<float>(std::size_t(kRing) * kBins, 0.0f);
    // Marks the rows written since the last Clear. Writers must go through WriteP and WriteS, or
    // old data would survive into the next signature.
    bool powerUsed[kRing] = {}, spreadUsed[kRing] = {};
    std::vector<float> re = std::vector<float>(kSize), im = std::vector<float>(kSize);
    std::vector<float> p = std::vector<float>(kBins), s = std::vector<float>(kBins);
    std::mutex mutex;

    SignatureWork() {
        const double pi = 3.14159265358979323846;
        // A Hann window scaled by 1024. Using i + 1 over 2049 keeps it symmetric and leaves out
        // the zero end points.
        for (int i = 0; i < kSize; ++i) window[i] = float(1024.0 * (0.5 - 0.5 * std::cos(2.0 * pi * (i + 1) / 2049.0)));
    }
    float* P(int slot) { return power.data() + std::size_t(Slot(slot)) * kBins; }
    float* S(int slot) { return spread.data() + std::size_t(Slot(slot)) * kBins; }
    float* WriteP(int slot) {
        powerUsed[Slot(slot)] = true;
        return P(slot);
    }
    float* WriteS(int slot) {
        spreadUsed[Slot(slot)] = true;
        return S(slot);
    }
    // The spectrum of the last 2048 samples (the ring read from `write` on) into the rings at
    // `index`, and its spread into the spectra before it.
    void AddSpectrum(const std::vector<std::int16_t>& ring, int write, int index) {
        for (int i = 0; i < kSize; ++i) {
            // After a block is stored, the write position points at the oldest sample, so reading
            // from there restores time order.
            re[i] = float(ring[(write + i) % kSize]) * window[i];
            im[i] = 0.0f;
        }
        ForwardFft(tables, re.data(), im.data());
        for (int k = 0; k < kBins; ++k) p[k] = std::max((re[k] * re[k] + im[k] * im[k]) / 131072.0f, 1e-10f);
        std::copy(p.begin(), p.end(), WriteP(index));
        s = p;
        // Each cell takes the maximum of its bin and the next two, so cell b - 1 is centred on bin
        // b. The loop stops at 1022, the last bin with two neighbours above it.
        for (int k = 0; k <= 1022; ++k) s[k] = std::max({p[k], p[k + 1], p[k + 2]});
        float* const spreadRows[] = {WriteS(index - 1), WriteS(index - 3), WriteS(index - 6)};
        for (int k = 0; k < kBins; ++k) {
            float v = s[k];
            for (float* row : spreadRows) {
                float& cell = row[k];
                // The maximum carries on from row to row: a new value 2 against cells 5, 1 and 7
                // leaves 5, 5 and 7.
                v = std::max(v, cell);
                cell = v;
            }
        }
        std::copy(s.begin(), s.end(), WriteS(index));
    }
    void Clear() {
        for (int i = 0; i < kRing; ++i) {
            if (powerUsed[i]) std::fill_n(power.data() + std::size_t(i) * kBins, kBins, 0.0f);
            if (spreadUsed[i]) std::fill_n(spread.data() + std::size_t(i) * kBins, kBins, 0.0f);
            powerUsed[i] = spreadUsed[i] = false;
        }
    }
};

}  // namespace

SongSignature BuildSongSignature(const std::vector<std::int16_t>& samples) {
    SongSignature sig;
    if (samples.size() < 128) return sig;
    static SignatureWork work;
    std::lock_guard guard(work.mutex);
    work.Clear();
    std::vector<std::int16_t> ring(kSize, 0);
    int write = 0, index = 0;
    std::uint32_t count = 0;
    // A trailing partial block is dropped: 300 samples give two blocks and 256 consumed.
    const std::size_t blocks = samples.size() / 128;
    for (std::size_t block = 0; block < blocks; ++block) {
        for (int i = 0; i < 128; ++i) {
            ring[write] = samples[block * 128 + i];
            write = (write + 1) % kSize;
        }
        sig.consumed += 128;
        work.AddSpectrum(ring, write, index);
        index = (index + 1) % kRing;
        ++count;
        if (count <= 45) continue;

        // The index has already moved on, so at count 46 this is spectrum 0, matching the pass
        // number count - 46. The spread row three before it already includes this spectrum's own
        // values.
        const float* F = work.P(index - 46);
        const float* G = work.S(index - 49);
        static constexpr int kNear[] = {-10, -7, -4, -3, 1, 2, 5, 8};
        // Offsets wrap at 256, so 165 means 91 rows back and 249 means 7 back; the rows lie on
        // both sides of the tested spectrum. Rows not yet written hold zero and reject nothing.
        static constexpr int kTimes[] = {-53, -45, 165, 172, 179, 186, 193, 200, 214, 221, 228, 235, 242, 249};
        // These limits keep b - 10 and b + 8 inside the row.
        for (int b = 10; b <= 1014; ++b) {
            const float v = F[b];
            if (v < 1.0f / 64) continue;
            // The spread cell includes this bin itself, so equality means the bin is the maximum
            // there. The later tests look at other cells, where a tie rejects the bin.
            if (G[b - 1] > v) continue;
            float m = 0.0f;
            for (int o : kNear) m = std::max(m, G[b + o]);
            if (m >= v) continue;
            for (int o : kTimes) m = std::max(m, work.S(index + o)[b - 1]);
            if (m >= v) continue;
            const float magnitude = Magnitude(v);
            const float before = Magnitude(std::max(1.0f / 64, F[b - 1]));
            const float after = Magnitude(std::max(1.0f / 64, F[b + 1]));
            const float d1 = 2 * magnitude - before - after;
            // Only a true local maximum has positive curvature, and this also keeps the division
            // below from dividing by zero.
            if (d1 <= 0) continue;
            // Fits a parabola through three magnitudes to place the peak between bins. With b =
            // 100 and 5000, 6000, 5500, d1 is 1500 and the result is 6400 + 10.67, stored as 6410.
            const float correctedF = float(b * 64) + (after - before) * 32.0f / d1;
            const double corrected = std::trunc(double(correctedF));
            if (corrected < 0 || corrected > 65535) continue;
            const int band = SongPeakBand(std::uint32_t(corrected));
            if (band < 0) continue;
            SongPeak peak;
            peak.pass = count - 46;
            peak.magnitude = std::uint16_t(std::clamp(std::trunc(double(magnitude)), 0.0, 65535.0));
            peak.bin = std::uint16_t(corrected);
            sig.bands[band].push_back(peak);
        }
    }
    return sig;
}

std::vector<std::uint8_t> EncodeSongSignature(const SongSignature& sig) {
    std::vector<std::uint8_t> sections;
    for (int band = 0; band < 4; ++band) {
        if (sig.bands[band].empty()) continue;
        std::vector<std::uint8_t> content;
        std::uint32_t last = 0;
        for (const SongPeak& peak : sig.bands[band]) {
            // Passes are stored as one-byte differences, with 0xFF reserved as a marker for a full
            // pass number. From 0 to 300 this writes the marker, 300 and then a difference of 0.
            // Peaks must be in rising pass order.
            if (peak.pass - last >= 255) {
                content.push_back(0xFF);
                Put32(content, peak.pass);
                last = peak.pass;
            }
            content.push_back(std::uint8_t(peak.pass - last));
            Put16(content, peak.magnitude);
            Put16(content, peak.bin);
            last = peak.pass;
        }
        Put32(sections, 0x60030040u + std::uint32_t(band));
        // The size excludes the zero padding: 10 content bytes are recorded as 10 and followed by
        // two zeros.
        Put32(sections, std::uint32_t(content.size()));
        sections.insert(sections.end(), content.begin(), content.end());
        while (sections.size() % 4) sections.push_back(0);
    }
    const std::uint32_t L = std::uint32_t(sections.size());
    std::vector<std::uint8_t> record;
    record.reserve(56 + L);
    Put32(record, 0xCAFE2580u);
    Put32(record, 0);
    // Equals the number of bytes from offset 48 to the end: the last two header words plus the
    // sections.
    Put32(record, L + 8);
    Put32(record, 0x94119C00u);
    for (int i = 0; i < 3; ++i) Put32(record, 0);
    Put32(record, 0x18000000u);
    Put32(record, 0);
    Put32(record, 0);
    Put32(record, sig.consumed + 3840);
    Put32(record, 0x007C0000u);
    Put32(record, 0x40000000u);
    Put32(record, L + 8);
    record.insert(record.end(), sections.begin(), sections.end());
    // The checksum covers everything from byte 8 on, so it is filled in last, once those bytes are
    // final.
    Set32(record, 4, Crc32(record.data() + 8, record.size() - 8));
    return record;
}

std::string SongSignatureUri(const SongSignature& sig) {
    return "data:audio/vnd.shazam.sig;base64," + Base64Encode(EncodeSongSignature(sig));
}

// The common reflected CRC-32, one table lookup per byte. Empty input gives 0.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    static const auto table = [] {
        std::unique_ptr<std::uint32_t[]> t(new std::uint32_t[256]);
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::string Base64Encode(const std::vector<std::uint8_t>& bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t a = bytes[i];
        const std::uint32_t b = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        const std::uint32_t c = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const std::uint32_t v = (a << 16) | (b << 8) | c;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        // Missing input bytes count as zero bits and show as padding: the single byte "M" becomes
        // "TQ==".
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[v & 63] : '=';
    }
    return out;
}
