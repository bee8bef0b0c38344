/*
 * Carries song recognition from captured packets to a displayable outcome. The capture loop mixes
 * packets to mono floats while it publishes a level, and the conversion turns them into 16 kHz
 * samples that can be checked for silence. Separate helpers build the request's body, path and
 * ids. The answer is read with a small scanner that finds keys at the top level of a JSON object,
 * and the result is mapped to a phase, a text and a display time. Nothing is kept between calls.
 */
#include "song/song_audio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "web/json.h"
#include "web/text.h"

bool IsFloatFormat(const CaptureFormat& f) {
    // An extensible format counts as float only when its extension is long enough, 22 bytes, to
    // hold the subformat.
    return f.tag == 3 || (f.tag == 0xFFFE && f.extensionSize >= 22 && f.floatSubformat);
}

float ReadCaptureSample(const std::uint8_t* p, const CaptureFormat& f) {
    if (IsFloatFormat(f) && f.bits == 32) {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    switch (f.bits) {
        case 24: {
            std::int32_t v = std::int32_t(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16));
            // Extends the sign from bit 23: bytes FF FF FF give 0xFFFFFF, which becomes -1 rather
            // than nearly full scale.
            if (v & 0x800000) v -= 0x1000000;
            return float(v / 8388608.0);
        }
        case 16: {
            std::int16_t v;
            std::memcpy(&v, p, 2);
            return float(v / 32768.0);
        }
        case 32: {
            std::int32_t v;
            std::memcpy(&v, p, 4);
            return float(v / 2147483648.0);
        }
        default: return 0.0f;
    }
}

void AppendMixedFrames(const std::uint8_t* data, std::uint32_t frames, const CaptureFormat& f, std::vector<float>& out) {
    // A channel count of 0 is taken as 1, which keeps the mean below from dividing by zero.
    const int channels = f.channels == 0 ? 1 : f.channels;
    const std::size_t bytesPerSample = f.bits / 8;
    for (std::uint32_t i = 0; i < frames; ++i) {
        // Frames are stepped by blockAlign, not by channels times sample size, so padding in a
        // frame is skipped.
        const std::uint8_t* frame = data + std::size_t(i) * f.blockAlign;
        double sum = 0;
        for (int c = 0; c < channels; ++c) sum += ReadCaptureSample(frame + c * bytesPerSample, f);
        out.push_back(float(sum / channels));
    }
}

std::uint32_t CaptureTarget(float seconds, std::uint32_t rate) {
    // Seconds and rate come from the caller and the device (or a file); a product past 32 bits
    // would wrap, a NaN has no integer.
    const double frames = double(seconds) * rate;
    // Written as a negated test so that a NaN, which fails every comparison, also gives 0.
    if (!(frames > 0)) return 0;
    return frames >= 4294967295.0 ? 4294967295u : std::uint32_t(frames);
}

CaptureResult RunCaptureLoop(AudioCaptureSource& source, float seconds, const CaptureLoopEnv& env) {
    CaptureResult result;
    const CaptureFormat& f = source.Format();
    const std::uint32_t target = CaptureTarget(seconds, f.rate);
    // Room for the recording kept, no more.
    result.frames.reserve(target);
    std::vector<float> mixed;  // one packet's frames
    const double started = env.now();
    double lastPublished = 0;
    bool first = true;
    float level = 0;
    for (;;) {
        // The loop ends here when the recording is full; 8 seconds at 48 kHz make 384000 frames. A
        // target of 0 ends it before the source is read.
        if (result.frames.size() >= target) break;
        if (env.shouldAbort()) {
            result.aborted = true;
            return result;
        }
        // A stream that delivers too little cannot hold the loop: it stops 3 seconds past the
        // requested length and returns what it has, not marked as aborted.
        if (env.now() - started > seconds + 3.0) break;
        // The level takes every frame of the poll's packets; the recording keeps them up to its
        // target only, so it never outgrows what was reserved.
        std::size_t added = 0;
        double squares = 0;
        std::uint32_t packet = 0;
        const bool sizeOk = source.NextPacketSize(packet);
        if (sizeOk) {
            while (packet > 0) {
                const std::uint8_t* data = nullptr;
                std::uint32_t frames = 0;
                bool silent = false;
                if (!source.GetBuffer(data, frames, silent)) break;
                // The inner minimum keeps the unsigned subtraction from wrapping.
                const std::size_t room = target - std::min<std::size_t>(target, result.frames.size());
                if (silent || !data) {
                    // Silence is recorded as zeros so the audio keeps its timing. It adds nothing
                    // to the squares but still counts in `added`, which pulls the level down.
                    result.frames.insert(result.frames.end(), std::min<std::size_t>(frames, room), 0.0f);
                } else {
                    mixed.clear();
                    AppendMixedFrames(data, frames, f, mixed);
                    for (float v : mixed) squares += double(v) * v;
                    result.frames.insert(result.frames.end(), mixed.begin(), mixed.begin() + std::min(mixed.size(), room));
                }
                added += frames;
                // The buffer belongs to the source, so it goes back only after its samples have
                // been mixed and copied.
                source.ReleaseBuffer(frames);
                if (!source.NextPacketSize(packet)) packet = 0;
            }
        }
        if (sizeOk && added > 0) {
            const float rms = float(std::sqrt(squares / double(added)));
            // An RMS of 0.1 aims at 0.5, and 0.2 or more at full level. The level moves half the
            // remaining way per poll, so from 0 it first reaches 0.25.
            const float goal = std::clamp(rms * 5.0f, 0.0f, 1.0f);
            level += (goal - level) * 0.5f;
        } else {
            // Without frames the level fades instead of dropping: 1, 0.85, 0.7225 on successive
            // polls.
            level *= 0.85f;
        }
        const double now = env.now();
        // The first poll publishes at once; later ones wait until 0.05 seconds have passed since
        // the last publication.
        if (first || now - lastPublished >= 0.05) {
            env.publishLevel(level);
            lastPublished = now;
            first = false;
        }
        env.wait();
    }
    return result;
}

namespace {

std::int16_t ToSample(double v) {
    // std::clamp lets a NaN through (a NaN sample, or infinities of both signs in one window),
    // and a NaN has no integer: it is silence.
    if (std::isnan(v)) return 0;
    // Clamped before the cast, because a double outside the 16-bit range has no defined
    // conversion. 1.0 gives 32767 and 2.0 gives the same.
    return std::int16_t(std::trunc(std::clamp(v * 32767.0, -32768.0, 32767.0)));
}

}  // namespace

std::vector<std::int16_t> ConvertTo16k(const std::vector<float>& values, std::uint32_t rate) {
    std::vector<std::int16_t> out;
    if (rate < 8000 || values.empty()) return out;
    // A rate within 1 Hz of the goal needs no filter, so its samples are only rescaled.
    if (std::fabs(double(rate) - 16000.0) <= 1.0) {
        out.reserve(values.size());
        for (float v : values) out.push_back(ToSample(v));
        return out;
    }
    // A NaN sample (a float capture or file can hold one) is silence, not a hole in the filter
    // that would silence its neighbours too.
    auto at = [&values](std::size_t j) {
        const float v = values[j];
        return std::isnan(v) ? 0.0f : v;
    };
    const double pi = 3.14159265358979323846;
    // Input samples per output sample: 3 at 48 kHz, 2.75625 at 44.1 kHz.
    const double r = double(rate) / 16000.0;
    const std::size_t count = values.size();
    const std::size_t n = std::size_t(std::floor(double(count) / r));
    // Half the filter's width in input samples, 30 at 48 kHz. It grows with the ratio because a
    // lower cutoff needs a longer filter.
    const double h = std::max(r, 1.0) * 10.0;
    // The cutoff as a fraction of the input's half rate, held to 92 percent of the lower of the
    // two half rates to limit aliasing. At 48 kHz it is about 0.307.
    const double c = std::min(1.0 / r, 1.0) * 0.92;
    auto weight = [&](double d) {
        const double x = pi * c * d;
        const double sinc = std::fabs(x) < 1e-9 ? 1.0 : std::sin(x) / x;
        // The raised cosine falls to zero at a distance of h, so the sinc is faded out rather than
        // chopped.
        return sinc * c * (0.5 + 0.5 * std::cos(pi * d / h));
    };
    // The weights of output i depend only on where i*r falls between two inputs, which repeats
    // every `period` outputs; common rates repeat after 1 (48 kHz) or 160 (44.1 kHz) outputs.
    std::uint32_t a = rate, b = 16000;
    // Euclid's algorithm leaves the greatest common divisor in `a`: 100 for 44100 and 16000, hence
    // a period of 160.
    while (b) {
        const std::uint32_t t = a % b;
        a = b;
        b = t;
    }
    const std::size_t period = 16000 / a;
    // Enough slots for every input within h on both sides, at most floor(2h) + 1 of them; 62 at 48
    // kHz.
    const long long span = (long long)std::floor(2 * h) + 2;
    std::vector<double> cache;
    std::vector<long long> cacheFrom;
    // The cache pays only when outputs repeat its classes; with fewer outputs than classes it
    // would compute (and hold) weights no output uses.
    if (period <= 2000 && period < n) {
        cache.assign(period * std::size_t(span), 0.0);
        cacheFrom.assign(period, 0);
        for (std::size_t p = 0; p < period; ++p) {
            const double t = double(p) * r;
            const long long from = (long long)std::ceil(t - h), to = (long long)std::floor(t + h);
            cacheFrom[p] = from;
            // Slots past the last input keep the weight 0 they were filled with, so rows of
            // unequal length can share one width.
            for (long long j = from; j <= to && j - from < span; ++j) cache[p * span + std::size_t(j - from)] = weight(double(j) - t);
        }
    }
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) * r;
        const long long lo = (long long)std::ceil(t - h), hi = (long long)std::floor(t + h);
        const long long from = std::max(0LL, lo);
        const long long to = std::min((long long)count - 1, hi);
        double sum = 0, weights = 0;
        if (!cache.empty()) {
            // Same offsets as the first output of this class, shifted by whole inputs.
            const std::size_t p = i % period;
            // The division is exact because rate times period is a multiple of 16000. At 44.1 kHz,
            // output 165 is class 5 of the second round and shifts by 441 inputs.
            const long long shift = (long long)((i / period) * (std::uint64_t(rate) * period / 16000));
            const long long base = shift + cacheFrom[p];
            const double* w = &cache[p * span];
            // Keeps to inputs that exist and that the cached row covers; near both ends of the
            // recording part of the row hangs outside.
            const long long first = std::max(from, base), last = std::min(to, base + span - 1);
            for (long long j = first; j <= last; ++j) {
                sum += at(std::size_t(j)) * w[j - base];
                weights += w[j - base];
            }
        } else {
            for (long long j = from; j <= to; ++j) {
                const double w = weight(double(j) - t);
                sum += at(std::size_t(j)) * w;
                weights += w;
            }
        }
        // Dividing by the weights really used keeps the volume even at the ends, where the filter
        // is cut short.
        out.push_back(weights == 0 ? 0 : ToSample(sum / weights));
    }
    return out;
}

bool IsQuietRecording(const std::vector<std::int16_t>& samples) {
    int loudest = 0;
    // Widened to int first, since the magnitude of -32768 does not fit in 16 bits.
    for (std::int16_t s : samples) loudest = std::max(loudest, std::abs(int(s)));
    return samples.empty() || loudest < 20;
}

std::string SongRequestBody(std::uint64_t samplems, std::uint64_t timestamp, const std::string& uri) {
    const std::string t = std::to_string(timestamp);
    // The same timestamp goes both inside the signature and at the top level. The uri is inserted
    // as it stands, so it must not need JSON escaping.
    return "{\"geolocation\":{\"altitude\":300.0,\"latitude\":45.0,\"longitude\":2.0},\"signature\":{\"samplems\":" +
           std::to_string(samplems) + ",\"timestamp\":" + t + ",\"uri\":\"" + uri + "\"},\"timestamp\":" + t +
           ",\"timezone\":\"Europe/Paris\"}";
}

std::wstring SongRequestPath(const std::string& firstUuid, const std::string& secondUuid) {
    return L"/discovery/v5/en/US/android/-/tag/" + WidenAscii(firstUuid) + L"/" + WidenAscii(secondUuid) +
           L"?sync=true&webv3=true&sampling=true&connected=&shazamapiversion=v3&sharehub=true&hubv5minorversion=v5.1"
           L"&hidelb=true&video=v3";
}

std::string FormatRequestUuid(std::uint32_t d1, std::uint16_t d2, std::uint16_t d3, const std::uint8_t d4[8]) {
    // The text takes 36 characters and a terminator.
    char text[40];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", unsigned(d1), unsigned(d2),
                  unsigned(d3), d4[0], d4[1], d4[2], d4[3], d4[4], d4[5], d4[6], d4[7]);
    return text;
}

namespace {

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

// Returns the index of the first character of the key's value, or -1. Only keys directly inside
// the outermost object count, so a nested "title" is not mistaken for the outer one.
long long JsonValueAt(const std::string& text, const std::string& key) {
    int depth = 0;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '"') {
            const std::size_t open = i;
            ++i;
            while (i < n && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
            // A string with no closing quote gives up; skipping an escape pair can also carry the
            // index past the end, hence the comparison.
            if (i >= n) return -1;
            if (depth == 1 && text.compare(open + 1, i - open - 1, key) == 0 && i - open - 1 == key.size()) {
                std::size_t j = i + 1;
                while (j < n && IsJsonSpace(text[j])) ++j;
                // Text equal to the key but not followed by a colon is a value, and the scan goes
                // on after it.
                if (j < n && text[j] == ':') {
                    ++j;
                    while (j < n && IsJsonSpace(text[j])) ++j;
                    return j < n ? (long long)j : -1;
                }
            }
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return -1;
}

std::wstring JsonStringAt(const std::string& text, const std::string& key) {
    const long long at = JsonValueAt(text, key);
    if (at < 0 || text[std::size_t(at)] != '"') return {};
    std::string raw;
    for (std::size_t i = std::size_t(at) + 1; i < text.size(); ++i) {
        if (text[i] == '"') break;
        raw += text[i];
        // The escape and the character after it are copied together, so an escaped quote does not
        // end the string and JsonUnescape receives the pair intact.
        if (text[i] == '\\' && i + 1 < text.size()) raw += text[++i];
    }
    return JsonUnescape(raw);
}

namespace {

std::string ObjectOf(const std::string& text, const std::string& key) {
    const long long at = JsonValueAt(text, key);
    // A key that is missing or holds something other than an object gives an empty string. Later
    // lookups in that find nothing, so callers can chain them without a check.
    if (at < 0 || text[std::size_t(at)] != '{') return {};
    return JsonObjectAt(text, std::size_t(at));
}

}  // namespace

int ParseSongMatch(const std::string& answer, SongMatch& match) {
    std::size_t first = 0;
    while (first < answer.size() && IsJsonSpace(answer[first])) ++first;
    if (first >= answer.size() || answer[first] != '{') return 2;
    const long long matches = JsonValueAt(answer, "matches");
    if (matches >= 0 && answer[std::size_t(matches)] == '[') {
        std::size_t j = std::size_t(matches) + 1;
        while (j < answer.size() && IsJsonSpace(answer[j])) ++j;
        // An empty "matches" array settles it as no match, before any track is looked for.
        if (j < answer.size() && answer[j] == ']') return 1;
    }
    const std::string track = ObjectOf(answer, "track");
    // With neither matches nor a track, the song is simply unknown; matches without a track make
    // the answer unexpected.
    if (track.empty()) return matches < 0 ? 1 : 2;
    // Filled in a local first, so the caller's match is untouched unless the result is 0. A title
    // is required; artist, cover and link may stay empty.
    SongMatch m;
    m.title = JsonStringAt(track, "title");
    m.artist = JsonStringAt(track, "subtitle");
    if (m.title.empty()) return 2;
    const std::string images = ObjectOf(track, "images");
    m.coverArtUrl = JsonStringAt(images, "coverarthq");
    if (m.coverArtUrl.empty()) m.coverArtUrl = JsonStringAt(images, "coverart");
    m.link = JsonStringAt(ObjectOf(track, "share"), "href");
    if (m.link.empty()) m.link = JsonStringAt(track, "url");
    match = std::move(m);
    return 0;
}

SongOutcome DecideSongOutcome(bool answered, int status, const std::string& body, SongMatch& match) {
    SongOutcome o;
    auto shown = [&](SongPhase phase, const wchar_t* text, double seconds) {
        o.phase = phase;
        o.text = text;
        o.seconds = seconds;
        return o;
    };
    // Without an answer the status and body mean nothing, so this is tested first.
    if (!answered) return shown(SongPhase::Failed, L"Couldn't reach Shazam", 6);
    if (status == 200) {
        switch (ParseSongMatch(body, match)) {
            case 0:
                // The texts of a match stay in `match`; the outcome carries just the flag, the
                // phase and the time.
                o.match = true;
                o.phase = SongPhase::Matched;
                o.seconds = 12;
                return o;
            case 1: return shown(SongPhase::NoMatch, L"No match found", 6);
            default: return shown(SongPhase::Failed, L"Unexpected response from Shazam", 6);
        }
    }
    if (status == 429) return shown(SongPhase::Failed, L"Shazam is rate limiting - try again soon", 7);
    return shown(SongPhase::Failed, L"Shazam returned an error", 6);
}

bool SplitHttpsUrl(const std::wstring& url, std::wstring& host, std::wstring& path) {
    if (url.compare(0, 8, L"https://") != 0) return false;
    const std::size_t slash = url.find(L'/', 8);
    if (slash == std::wstring::npos || slash == 8) return false;
    host = url.substr(8, slash - 8);
    path = url.substr(slash);
    return true;
}

// Zero and negative values mean the default of 8, not the minimum: 0 gives 8, 2 gives 4, 60 gives
// 15.
int ClampSongSeconds(int value) { return value <= 0 ? 8 : std::clamp(value, 4, 15); }
