/*
 * Turns the live state, with a few UI values beside it, into one compact JSON string in UTF-8. A
 * small writer appends to a single string and uses one flag to decide whether a comma is due. A
 * scope guard opens an object when constructed and closes it when destroyed, so the nesting of the
 * C++ blocks is the nesting of the JSON. No lock is taken here, so the caller passes a private
 * copy or holds LiveStateMutex for the whole call.
 */
#include "state/live_state_json.h"

#include <cstdio>

#include "state/island_shared.h"

namespace {

// Nothing checks the structure: callers must balance Begin and End and give each object member a
// key. first_ is true right after an opening bracket or a key, where no comma may stand, and false
// after a finished value.
class JsonOut {
public:
    std::string text;

    void Begin(char c) {
        text += c;
        first_ = true;
    }
    // A closed object or array counts as a finished value of the level around it, so the next
    // sibling gets its comma even after an empty [].
    void End(char c) {
        text += c;
        first_ = false;
    }
    // The comma belongs to the whole member, and first_ is set again so that the value puts none
    // after the colon: two fields give "a":1,"b":2. The name is copied unescaped, so it must hold
    // no quotes, backslashes or control characters.
    void Key(const char* name) {
        Comma();
        text += '"';
        text += name;
        text += "\":";
        first_ = true;
    }
    void Comma() {
        if (!first_) text += ',';
        first_ = false;
    }
    // Text has to arrive as std::wstring. A bare string literal would choose this overload,
    // because pointer to bool is a standard conversion, and would be printed as true.
    void Value(bool v) { Raw(v ? "true" : "false"); }
    void Value(double v) {
        char buf[40];
        // 17 significant digits let a finite double be parsed back exactly, at the price of 0.1
        // appearing as 0.10000000000000001. With sign and three-digit exponent that is at most 24
        // characters, so buf has room.
        std::snprintf(buf, sizeof buf, "%.17g", v);
        Raw(buf);
    }
    // Widening is exact, so 0.1f shows the value really stored, 0.10000000149011612.
    void Value(float v) { Value(double(v)); }
    void Value(int v) { Raw(std::to_string(v)); }
    void Value(unsigned v) { Raw(std::to_string(v)); }
    void Value(std::int64_t v) { Raw(std::to_string(v)); }
    void Value(std::uint64_t v) { Raw(std::to_string(v)); }
    void Value(std::uint8_t v) { Raw(std::to_string(unsigned(v))); }
    void Value(const std::wstring& w) {
        Comma();
        text += '"';
        for (size_t i = 0; i < w.size(); ++i) {
            char32_t c = w[i];
            // A high surrogate and the low one after it are joined, and ++i consumes the second
            // unit: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The i + 1 test stops
            // a high surrogate in last place from pairing with something past the end.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(w[++i]) - 0xDC00);
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                // An unpaired surrogate has no valid UTF-8 form; the replacement character keeps
                // the output decodable.
                c = 0xFFFD;
            }
            if (c == '"' || c == '\\') {
                text += '\\';
                text += char(c);
            } else if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
                text += buf;
            } else if (c < 0x80) {
                text += char(c);
            } else if (c < 0x800) {
                // Two bytes carry 5 + 6 bits: U+00E9 gives C3 A9.
                text += char(0xC0 | (c >> 6));
                text += char(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                // Three bytes carry 4 + 6 + 6 bits: U+20AC gives E2 82 AC.
                text += char(0xE0 | (c >> 12));
                text += char(0x80 | ((c >> 6) & 0x3F));
                text += char(0x80 | (c & 0x3F));
            } else {
                // Four bytes carry 3 + 6 + 6 + 6 bits: U+1F600 gives F0 9F 98 80.
                text += char(0xF0 | (c >> 18));
                text += char(0x80 | ((c >> 12) & 0x3F));
                text += char(0x80 | ((c >> 6) & 0x3F));
                text += char(0x80 | (c & 0x3F));
            }
        }
        text += '"';
    }
    // Describes the image without its pixels, which keeps the dump small. A missing image is null,
    // so it can be told from an empty record, which is an object with width 0.
    void Value(const SharedPixels& image) {
        if (!image) {
            Raw("null");
            return;
        }
        // Begin writes no comma of its own, so an image inside an array would run into its
        // neighbour without this call; right after a key it adds nothing.
        Comma();
        Begin('{');
        Field("width", image->width);
        Field("height", image->height);
        Field("id", image->id);
        Key("accent");
        Begin('[');
        for (float a : image->accent) Value(a);
        End(']');
        End('}');
    }
    template <class T>
    void Field(const char* name, const T& v) {
        Key(name);
        Value(v);
    }
    template <class T>
    void Array(const char* name, const T* values, size_t n) {
        Key(name);
        Begin('[');
        for (size_t i = 0; i < n; ++i) Value(values[i]);
        End(']');
    }

private:
    void Raw(const std::string& s) {
        Comma();
        text += s;
    }
    bool first_ = true;
};

// Must be a named local: a temporary would write its closing brace at the end of its own
// statement. Locals are destroyed in reverse order, so inner objects close before outer ones.
struct Object {
    JsonOut& out;
    Object(JsonOut& o, const char* name) : out(o) {
        // A name makes this a member of the enclosing object. Null is for the root and for array
        // elements, which take a separating comma but no key.
        if (name) out.Key(name);
        else out.Comma();
        out.Begin('{');
    }
    ~Object() { out.End('}'); }
};

}  // namespace

// The ui group still appears in this form, filled with the defaults of UiStateDump.
std::string LiveStateToJson(const IslandLiveState& live) { return LiveStateToJson(live, UiStateDump{}); }

std::string LiveStateToJson(const IslandLiveState& live, const UiStateDump& ui) {
    JsonOut j;
    {
        // The inner block ends root before the return. If both shared one block, j.text would be
        // copied before the destructor ran and the last brace would be missing.
        Object root(j, nullptr);
        {
            Object o(j, "ui");
            j.Field("currentPage", ui.currentPage);
            j.Field("textEntryActive", ui.textEntryActive);
            j.Field("lookupText", ui.lookupText);
            j.Field("lookupCaret", ui.lookupCaret);
            j.Field("pageTitle", ui.pageTitle);
            j.Field("pageTitleUnits", ui.pageTitleUnits);
            j.Field("pageTitleAge", ui.pageTitleAge);
            j.Field("lyricsLine", ui.lyricsLine);
            j.Field("lyricsLineUnits", ui.lyricsLineUnits);
            j.Field("lyricsLineAge", ui.lyricsLineAge);
            j.Field("loopPasses", ui.loopPasses);
            j.Field("loopBusyNs", ui.loopBusyNs);
        }
        {
            const MediaInfo& m = live.media;
            Object o(j, "media");
            j.Field("active", m.active);
            j.Field("playing", m.playing);
            j.Field("title", m.title);
            j.Field("artist", m.artist);
            j.Field("album", m.album);
            j.Field("sourceAppId", m.sourceAppId);
            j.Field("sourceName", m.sourceName);
            j.Field("sourceBadge", m.sourceBadge);
            j.Field("thumbnail", m.thumbnail);
            j.Field("appIcon", m.appIcon);
            j.Field("thumbnailId", m.thumbnailId);
            j.Field("iconId", m.iconId);
            j.Field("thumbnailChangedAt", m.thumbnailChangedAt);
            j.Field("trackChangedAt", m.trackChangedAt);
            j.Field("position", m.position);
            j.Field("endTime", m.endTime);
            j.Field("positionSampledAt", m.positionSampledAt);
        }
        {
            const SongRecognitionState& s = live.songRecognition;
            Object o(j, "songRecognition");
            j.Field("active", s.active);
            j.Field("state", s.state);
            j.Field("fromMicrophone", s.fromMicrophone);
            j.Field("listenSeconds", s.listenSeconds);
            j.Field("startedAt", s.startedAt);
            j.Field("deadline", s.deadline);
            j.Field("inputLevel", s.inputLevel);
            j.Field("title", s.title);
            j.Field("artist", s.artist);
            j.Field("shareLink", s.shareLink);
            j.Field("message", s.message);
            j.Field("coverArt", s.coverArt);
        }
        // Arrays are opened and closed by hand, since Object handles braces only. With no sessions
        // the result is [].
        j.Key("mediaSessions");
        j.Begin('[');
        for (const MediaSessionEntry& e : live.mediaSessions) {
            Object o(j, nullptr);
            j.Field("sourceAppId", e.sourceAppId);
            j.Field("displayName", e.displayName);
            j.Field("badge", e.badge);
            j.Field("playing", e.playing);
            j.Field("icon", e.icon);
        }
        j.End(']');
        {
            const ClipboardActivity& c = live.clipboard;
            Object o(j, "clipboard");
            j.Field("active", c.active);
            j.Field("kind", c.kind);
            j.Field("text", c.text);
            j.Field("sourceName", c.sourceName);
            j.Field("sourceIcon", c.sourceIcon);
            j.Field("thumbnail", c.thumbnail);
            // An expiry in seconds on the SecondsSinceStart() base, not a wall-clock time, so it
            // can be judged only against that clock in the same run.
            j.Field("endTime", c.endTime);
        }
        {
            const NotificationEntry& n = live.notification;
            Object o(j, "notification");
            j.Field("active", n.active);
            j.Field("id", n.id);
            j.Field("seconds", n.seconds);
            j.Field("appName", n.appName);
            j.Field("text", n.text);
            j.Field("body", n.body);
            j.Field("icon", n.icon);
            j.Field("endTime", n.endTime);
            j.Field("startedAt", n.startedAt);
            j.Field("flash", n.flash);
        }
        {
            const VolumeActivity& v = live.volume;
            Object o(j, "volume");
            j.Field("active", v.active);
            j.Field("level", v.level);
            j.Field("muted", v.muted);
            j.Field("label", v.label);
            j.Field("endTime", v.endTime);
            j.Field("displayedLevel", v.displayedLevel);
        }
        {
            const BrightnessActivity& b = live.brightness;
            Object o(j, "brightness");
            j.Field("active", b.active);
            j.Field("level", b.level);
            j.Field("endTime", b.endTime);
        }
        {
            const LockKeysActivity& k = live.lockKeys;
            Object o(j, "lockKeys");
            j.Field("active", k.active);
            j.Field("capsOn", k.capsOn);
            j.Field("numOn", k.numOn);
            j.Field("numKey", k.numKey);
            j.Field("endTime", k.endTime);
        }
        {
            const FocusTimerState& t = live.timer;
            Object o(j, "timer");
            j.Field("active", t.active);
            j.Field("running", t.running);
            j.Field("isBreak", t.isBreak);
            j.Field("totalSeconds", t.totalSeconds);
            j.Field("endTime", t.endTime);
            j.Field("remaining", t.remaining);
            j.Field("done", t.done);
            j.Field("doneUntil", t.doneUntil);
        }
        {
            const DeviceActivity& d = live.device;
            Object o(j, "device");
            j.Field("active", d.active);
            j.Field("removed", d.removed);
            j.Field("label", d.label);
            j.Field("otherKind", d.otherKind);
            j.Field("endTime", d.endTime);
        }
        {
            const BluetoothDeviceInfo& b = live.bluetooth;
            Object o(j, "bluetooth");
            j.Field("active", b.active);
            j.Field("connected", b.connected);
            j.Field("name", b.name);
            // The start value -1 is printed as it stands, not as null, so a reader of the dump
            // must not take it for a charge level.
            j.Field("battery", b.battery);
            j.Field("kind", b.kind);
            j.Field("endTime", b.endTime);
        }
        {
            const DoNotDisturbActivity& d = live.doNotDisturb;
            Object o(j, "doNotDisturb");
            j.Field("active", d.active);
            j.Field("quietOn", d.quietOn);
            j.Field("endTime", d.endTime);
        }
        {
            const BatteryActivity& b = live.battery;
            Object o(j, "battery");
            j.Field("active", b.active);
            j.Field("low", b.low);
            j.Field("onAc", b.onAc);
            j.Field("percent", b.percent);
            j.Field("secondsRemaining", b.secondsRemaining);
            j.Field("endTime", b.endTime);
        }
        {
            Object o(j, "progress");
            j.Field("active", live.progress.active);
            j.Field("percent", live.progress.percent);
        }
        {
            const HardwareStats& h = live.system;
            Object o(j, "system");
            j.Field("volumeLevel", h.volumeLevel);
            j.Field("volumeMuted", h.volumeMuted);
            j.Field("cpu", h.cpu);
            j.Field("memoryLoad", h.memoryLoad);
            j.Field("ramUsed", h.ramUsed);
            j.Field("ramTotal", h.ramTotal);
            j.Field("diskFree", h.diskFree);
            j.Field("frameRate", h.frameRate);
            j.Field("gpu", h.gpu);
            j.Field("networkSent", h.networkSent);
            j.Field("networkReceived", h.networkReceived);
            j.Field("microphoneInUse", h.microphoneInUse);
            j.Field("cameraInUse", h.cameraInUse);
            j.Field("microphoneUser", h.microphoneUser);
            j.Field("cameraUser", h.cameraUser);
        }
        {
            const WeatherInfo& w = live.weather;
            Object o(j, "weather");
            // The other fields are written even when this is false and may then be mere defaults.
            // Wind, humidity and feelsLike are text in the record, so they come out quoted.
            j.Field("valid", w.valid);
            j.Field("temperature", w.temperature);
            j.Field("weatherCode", w.weatherCode);
            j.Field("areaName", w.areaName);
            j.Field("condition", w.condition);
            j.Field("windSpeed", w.windSpeed);
            j.Field("windDirection", w.windDirection);
            j.Field("humidity", w.humidity);
            j.Field("feelsLike", w.feelsLike);
            j.Field("fetchedAt", w.fetchedAt);
        }
        {
            const LyricsState& l = live.lyrics;
            Object o(j, "lyrics");
            j.Field("found", l.found);
            j.Field("synced", l.synced);
            j.Field("none", l.none);
            j.Field("fetching", l.fetching);
            j.Field("titleKey", l.titleKey);
            j.Field("artistKey", l.artistKey);
            j.Key("lines");
            // A null pointer and an empty list stay distinguishable: the first gives null, the
            // second []. An empty SharedPixels is borrowed because its overload already writes
            // null and keeps the comma state right.
            if (!l.lines) {
                j.Value(SharedPixels{});  // null
            } else {
                j.Begin('[');
                for (const LyricsLine& line : *l.lines) {
                    Object e(j, nullptr);
                    j.Field("startMs", line.startMs);
                    j.Field("text", line.text);
                }
                j.End(']');
            }
        }
        {
            const LookupState& l = live.lookup;
            Object o(j, "lookup");
            j.Field("active", l.active);
            j.Field("phase", l.phase);
            j.Field("query", l.query);
            j.Field("title", l.title);
            j.Field("subtitle", l.subtitle);
            j.Field("definition", l.definition);
            j.Field("example", l.example);
            j.Field("source", l.source);
            j.Field("endTime", l.endTime);
        }
        j.Key("recentLookups");
        j.Begin('[');
        for (const LookupHistoryEntry& e : live.recentLookups) {
            Object o(j, nullptr);
            j.Field("query", e.query);
            j.Field("title", e.title);
            j.Field("snippet", e.snippet);
            j.Field("source", e.source);
        }
        j.End(']');
        {
            Object o(j, "audio");
            // The counts repeat the array sizes in AudioLevels and must change with them: too
            // large a number reads past the array, too small a one drops values silently.
            j.Array("levels", live.audio.levels, 48);
            j.Field("count", live.audio.count);
            j.Array("bands", live.audio.bands, 24);
        }
        j.Key("fileTray");
        j.Begin('[');
        for (const TrayItem& t : live.fileTray) {
            Object o(j, nullptr);
            j.Field("path", t.path);
            j.Field("label", t.label);
            j.Field("size", t.size);
            j.Field("folder", t.folder);
            // Path and text are both written whatever the kind, so a reader has to look at this
            // number to know which one matters.
            j.Field("kind", t.kind);
            j.Field("text", t.text);
            j.Field("icon", t.icon);
        }
        j.End(']');
    }
    return j.text;
}
