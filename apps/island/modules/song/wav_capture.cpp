#include "song/wav_capture.h"

#include <algorithm>
#include <cstring>

namespace {

std::uint32_t Get32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t Get16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// Ten milliseconds per packet, like a shared-mode device period.
constexpr double kPacketSeconds = 0.01;

}  // namespace

bool ParseWav(const std::vector<std::uint8_t>& b, CaptureFormat& f, std::size_t& dataOffset, std::size_t& dataSize) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return false;
    bool haveFormat = false;
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::uint32_t size = Get32(&b[at + 4]);
        const std::size_t body = at + 8;
        const std::size_t available = std::min<std::size_t>(size, b.size() - body);
        if (std::memcmp(&b[at], "fmt ", 4) == 0 && available >= 16) {
            f.tag = Get16(&b[body]);
            f.channels = Get16(&b[body + 2]);
            f.rate = Get32(&b[body + 4]);
            f.blockAlign = Get16(&b[body + 12]);
            f.bits = Get16(&b[body + 14]);
            f.extensionSize = available >= 18 ? Get16(&b[body + 16]) : 0;
            // The extensible subformat's first two bytes carry the plain format tag (3 float).
            f.floatSubformat = f.tag == 0xFFFE && available >= 26 && Get16(&b[body + 24]) == 3;
            haveFormat = true;
        } else if (std::memcmp(&b[at], "data", 4) == 0 && haveFormat) {
            dataOffset = body;
            dataSize = available;
            // Each frame is read as its channels' samples one after the other: a frame size
            // smaller than that would read into the next frame and past the data's end.
            const std::size_t channels = f.channels == 0 ? 1 : f.channels;
            if (f.blockAlign == 0 || f.blockAlign < channels * (f.bits / 8)) return false;
            // The recording is held and converted at the file's rate: one no device offers
            // would cost gigabytes for a few seconds.
            return f.rate >= kMinWavRate && f.rate <= kMaxWavRate;
        }
        at = body + size + (size & 1);
    }
    return false;
}

std::unique_ptr<WavCaptureSource> WavCaptureSource::Create(std::vector<std::uint8_t> bytes, std::function<double()> clock) {
    std::unique_ptr<WavCaptureSource> source(new WavCaptureSource);
    std::size_t size = 0;
    if (!ParseWav(bytes, source->format_, source->offset_, size)) return nullptr;
    source->bytes_ = std::move(bytes);
    source->frames_ = size / source->format_.blockAlign;
    source->clock_ = std::move(clock);
    source->started_ = source->clock_();
    return source;
}

std::uint32_t WavCaptureSource::Ready() const {
    const double elapsed = clock_() - started_;
    const std::size_t due = std::min<std::size_t>(frames_, std::size_t(elapsed * format_.rate));
    if (due <= delivered_) return 0;
    const std::uint32_t packet = std::uint32_t(std::max(1.0, kPacketSeconds * format_.rate));
    return std::uint32_t(std::min<std::size_t>(due - delivered_, packet));
}

bool WavCaptureSource::NextPacketSize(std::uint32_t& frames) {
    frames = Ready();
    return true;
}

bool WavCaptureSource::GetBuffer(const std::uint8_t*& data, std::uint32_t& frames, bool& silent) {
    frames = Ready();
    data = bytes_.data() + offset_ + delivered_ * format_.blockAlign;
    silent = false;
    return true;
}

void WavCaptureSource::ReleaseBuffer(std::uint32_t frames) { delivered_ += frames; }
