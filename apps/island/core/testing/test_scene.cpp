/*
 * Reads a scene, a text of name=value lines, and writes its values into a live state. Each line is
 * trimmed and split, and its name is looked up in a table of setters; names the table lacks are
 * tried as numbered entries of the recent lookups and then of the media sessions. What none of
 * them accepts is collected in the result. The result also notes which hardware readings the scene
 * named, as bits with which a later sample can be overlaid with the scene's values. Lines apply in
 * order, so the last one for a field wins.
 */
#include "testing/test_scene.h"

#include "state/island_shared.h"

#include <cwctype>
#include <map>
#include <memory>

namespace {

// iswspace also counts the carriage return, so lines ending in CR LF lose it here. A text of
// blanks alone comes out empty, because the second loop stops where the first one did.
std::wstring Trim(const std::wstring& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::iswspace(s[a])) ++a;
    while (b > a && std::iswspace(s[b - 1])) --b;
    return s.substr(a, b - a);
}

// The match is exact and case-sensitive: "True" and "ON" read as false, as does an empty value.
bool Bool(const std::wstring& v) { return v == L"1" || v == L"true" || v == L"on" || v == L"yes"; }
// wcstol reads as far as the number goes: "42%" gives 42, and a text that does not begin with a
// number gives 0. The float reader below behaves the same way.
int Int(const std::wstring& v) { return std::wcstol(v.c_str(), nullptr, 10); }
float Float(const std::wstring& v) { return std::wcstof(v.c_str(), nullptr); }

// "ms:text|ms:text": lyrics lines in start order.
std::vector<LyricsLine> LyricsLines(const std::wstring& v) {
    std::vector<LyricsLine> lines;
    size_t pos = 0;
    while (pos < v.size()) {
        size_t end = v.find(L'|', pos);
        if (end == std::wstring::npos) end = v.size();
        const std::wstring item = v.substr(pos, end - pos);
        pos = end + 1;
        // Only the first colon splits, so a lyric may contain more of them. A bar cannot be part
        // of a lyric, since it has already ended the item. Items without a colon are dropped.
        const size_t colon = item.find(L':');
        if (colon == std::wstring::npos) continue;
        // The whole item can be handed to wcstoll because it stops at the colon: "1200:Hello"
        // gives 1200 and "Hello". The lines are stored in the order written, without sorting, so
        // the scene has to list them by start time.
        lines.push_back({std::wcstoll(item.c_str(), nullptr, 10), Trim(item.substr(colon + 1))});
    }
    return lines;
}

// "0.1, 0.5, ...": a list of numbers.
std::vector<float> Floats(const std::wstring& v) {
    std::vector<float> out;
    const wchar_t* p = v.c_str();
    while (*p) {
        wchar_t* end = nullptr;
        const float f = std::wcstof(p, &end);
        // wcstof leaves end at p when it finds no number, and stepping on by one character keeps
        // the loop from standing still. In "0.1, 0.5" the first call stops at the comma, the comma
        // is stepped over, and the next call skips the blank itself and reads 0.5.
        if (end == p) {
            ++p;
            continue;
        }
        out.push_back(f);
        p = end;
    }
    return out;
}

// What a setter can reach: the state it writes, the context that gives it the time and the image
// loader, and the result for values kept outside the state. It holds references alone, so it must
// not outlive the call that made it.
struct Target {
    IslandLiveState& live;
    const SceneContext& context;
    SceneResult& result;
};
using Setter = std::function<void(Target&, const std::wstring&)>;

// These macros each make one table entry from a name and a member path. The path is pasted into
// the lambda as code, so a renamed member shows up as a compile error here, whereas the name is
// plain text that nothing compares with the path.
#define BOOL_FIELD(name, expr) {name, [](Target& t, const std::wstring& v) { t.live.expr = Bool(v); }}
#define INT_FIELD(name, expr) {name, [](Target& t, const std::wstring& v) { t.live.expr = Int(v); }}
#define FLOAT_FIELD(name, expr) {name, [](Target& t, const std::wstring& v) { t.live.expr = Float(v); }}
#define TEXT_FIELD(name, expr) {name, [](Target& t, const std::wstring& v) { t.live.expr = v; }}
// Times are offsets from the context's now: with now at 100, "2.5" stores 102.5 and "-3" stores
// 97. A scene can therefore describe something that ends shortly, whatever the clock says when it
// is applied.
#define TIME_FIELD(name, expr) {name, [](Target& t, const std::wstring& v) { t.live.expr = t.context.now + Float(v); }}
// Without a loader in the context the image becomes null, and the name still counts as known.
#define IMAGE_FIELD(name, expr) \
    {name, [](Target& t, const std::wstring& v) { t.live.expr = t.context.loadImage ? t.context.loadImage(v) : nullptr; }}

// Maps a full field name to its setter; the table is built on the first call and shared from then
// on. Values arrive trimmed and may be empty, which gives false, 0, an empty text or, for times,
// now itself. The lookupInput names and textEntryActive leave the live state alone: they fill the
// result and raise a flag there, so the caller can tell a field set to its default from one not
// named. The media position and end time are multiplied by 1e7, so "1.5" is stored as 15000000.
const std::map<std::wstring, Setter>& Fields() {
    static const std::map<std::wstring, Setter> fields = {
        BOOL_FIELD(L"progress.active", progress.active), INT_FIELD(L"progress.percent", progress.percent),
        BOOL_FIELD(L"clipboard.active", clipboard.active),
        {L"clipboard.kind", [](Target& t, const std::wstring& v) { t.live.clipboard.kind = std::uint8_t(Int(v)); }},
        TEXT_FIELD(L"clipboard.text", clipboard.text), TEXT_FIELD(L"clipboard.sourceName", clipboard.sourceName),
        IMAGE_FIELD(L"clipboard.sourceIcon", clipboard.sourceIcon), IMAGE_FIELD(L"clipboard.thumbnail", clipboard.thumbnail),
        TIME_FIELD(L"clipboard.endTime", clipboard.endTime),
        BOOL_FIELD(L"notification.active", notification.active), FLOAT_FIELD(L"notification.seconds", notification.seconds),
        TEXT_FIELD(L"notification.appName", notification.appName), TEXT_FIELD(L"notification.text", notification.text),
        IMAGE_FIELD(L"notification.icon", notification.icon), TIME_FIELD(L"notification.endTime", notification.endTime),
        TIME_FIELD(L"notification.startedAt", notification.startedAt), BOOL_FIELD(L"notification.flash", notification.flash),
        BOOL_FIELD(L"volume.active", volume.active), INT_FIELD(L"volume.level", volume.level),
        BOOL_FIELD(L"volume.muted", volume.muted), TIME_FIELD(L"volume.endTime", volume.endTime),
        BOOL_FIELD(L"brightness.active", brightness.active), INT_FIELD(L"brightness.level", brightness.level),
        TIME_FIELD(L"brightness.endTime", brightness.endTime),
        BOOL_FIELD(L"battery.active", battery.active), BOOL_FIELD(L"battery.low", battery.low),
        BOOL_FIELD(L"battery.onAc", battery.onAc), INT_FIELD(L"battery.percent", battery.percent),
        INT_FIELD(L"battery.secondsRemaining", battery.secondsRemaining), TIME_FIELD(L"battery.endTime", battery.endTime),
        BOOL_FIELD(L"lockKeys.active", lockKeys.active), BOOL_FIELD(L"lockKeys.capsOn", lockKeys.capsOn),
        BOOL_FIELD(L"lockKeys.numOn", lockKeys.numOn), BOOL_FIELD(L"lockKeys.numKey", lockKeys.numKey),
        TIME_FIELD(L"lockKeys.endTime", lockKeys.endTime),
        BOOL_FIELD(L"device.active", device.active), INT_FIELD(L"device.removed", device.removed),
        TEXT_FIELD(L"device.label", device.label), BOOL_FIELD(L"device.otherKind", device.otherKind),
        TIME_FIELD(L"device.endTime", device.endTime),
        BOOL_FIELD(L"bluetooth.active", bluetooth.active), BOOL_FIELD(L"bluetooth.connected", bluetooth.connected),
        TEXT_FIELD(L"bluetooth.name", bluetooth.name), INT_FIELD(L"bluetooth.battery", bluetooth.battery),
        INT_FIELD(L"bluetooth.kind", bluetooth.kind), TIME_FIELD(L"bluetooth.endTime", bluetooth.endTime),
        BOOL_FIELD(L"timer.active", timer.active), BOOL_FIELD(L"timer.running", timer.running),
        BOOL_FIELD(L"timer.isBreak", timer.isBreak), INT_FIELD(L"timer.totalSeconds", timer.totalSeconds),
        TIME_FIELD(L"timer.endTime", timer.endTime), FLOAT_FIELD(L"timer.remaining", timer.remaining),
        BOOL_FIELD(L"timer.done", timer.done), TIME_FIELD(L"timer.doneUntil", timer.doneUntil),
        BOOL_FIELD(L"doNotDisturb.active", doNotDisturb.active), BOOL_FIELD(L"doNotDisturb.quietOn", doNotDisturb.quietOn),
        TIME_FIELD(L"doNotDisturb.endTime", doNotDisturb.endTime),
        INT_FIELD(L"system.cpu", system.cpu), INT_FIELD(L"system.memoryLoad", system.memoryLoad),
        INT_FIELD(L"system.diskFree", system.diskFree), INT_FIELD(L"system.frameRate", system.frameRate),
        INT_FIELD(L"system.gpu", system.gpu), FLOAT_FIELD(L"system.ramUsed", system.ramUsed),
        FLOAT_FIELD(L"system.ramTotal", system.ramTotal), FLOAT_FIELD(L"system.networkSent", system.networkSent),
        FLOAT_FIELD(L"system.networkReceived", system.networkReceived),
        BOOL_FIELD(L"system.microphoneInUse", system.microphoneInUse),
        BOOL_FIELD(L"system.cameraInUse", system.cameraInUse),
        BOOL_FIELD(L"lookup.active", lookup.active), INT_FIELD(L"lookup.phase", lookup.phase),
        TEXT_FIELD(L"lookup.query", lookup.query), TEXT_FIELD(L"lookup.title", lookup.title),
        TEXT_FIELD(L"lookup.subtitle", lookup.subtitle), TEXT_FIELD(L"lookup.definition", lookup.definition),
        TEXT_FIELD(L"lookup.example", lookup.example), TEXT_FIELD(L"lookup.source", lookup.source),
        TIME_FIELD(L"lookup.endTime", lookup.endTime),
        BOOL_FIELD(L"songRecognition.active", songRecognition.active), INT_FIELD(L"songRecognition.state", songRecognition.state),
        BOOL_FIELD(L"songRecognition.fromMicrophone", songRecognition.fromMicrophone),
        FLOAT_FIELD(L"songRecognition.listenSeconds", songRecognition.listenSeconds),
        TIME_FIELD(L"songRecognition.startedAt", songRecognition.startedAt),
        TIME_FIELD(L"songRecognition.deadline", songRecognition.deadline),
        FLOAT_FIELD(L"songRecognition.inputLevel", songRecognition.inputLevel),
        TEXT_FIELD(L"songRecognition.title", songRecognition.title), TEXT_FIELD(L"songRecognition.artist", songRecognition.artist),
        TEXT_FIELD(L"songRecognition.shareLink", songRecognition.shareLink),
        TEXT_FIELD(L"songRecognition.message", songRecognition.message),
        IMAGE_FIELD(L"songRecognition.coverArt", songRecognition.coverArt),
        {L"lookupInput.text", [](Target& t, const std::wstring& v) { t.result.lookupInputSet = true; t.result.lookupInput.text = v.substr(0, 80); }},
        {L"lookupInput.caret", [](Target& t, const std::wstring& v) { t.result.lookupInputSet = true; t.result.lookupInput.caret = unsigned(std::max(0, Int(v))); }},
        {L"lookupInput.selectAll", [](Target& t, const std::wstring& v) { t.result.lookupInputSet = true; t.result.lookupInput.selectAll = Bool(v); }},
        {L"lookupInput.selectedRow", [](Target& t, const std::wstring& v) { t.result.lookupInputSet = true; t.result.lookupInput.selectedRow = Int(v); }},
        {L"lookupInput.caretBlinkStart", [](Target& t, const std::wstring& v) { t.result.lookupInputSet = true; t.result.lookupInput.caretBlinkStart = t.context.now + Float(v); }},
        {L"lookupInput.clipboardSuggestion", [](Target& t, const std::wstring& v) { t.result.lookupInputSet = true; t.result.lookupInput.clipboardSuggestion = v; }},
        BOOL_FIELD(L"media.active", media.active), BOOL_FIELD(L"media.playing", media.playing),
        TEXT_FIELD(L"media.title", media.title), TEXT_FIELD(L"media.artist", media.artist),
        TEXT_FIELD(L"media.album", media.album),
        TEXT_FIELD(L"media.sourceName", media.sourceName), TEXT_FIELD(L"media.sourceAppId", media.sourceAppId),
        {L"media.thumbnail", [](Target& t, const std::wstring& v) {
             t.live.media.thumbnail = t.context.loadImage ? t.context.loadImage(v) : nullptr;
             // The id is taken from the image just assigned, so the two cannot disagree; a null
             // image gives 0.
             t.live.media.thumbnailId = t.live.media.thumbnail ? t.live.media.thumbnail->id : 0;
         }},
        {L"media.position", [](Target& t, const std::wstring& v) { t.live.media.position = std::int64_t(Float(v) * 1e7); }},
        {L"media.endTime", [](Target& t, const std::wstring& v) { t.live.media.endTime = std::int64_t(Float(v) * 1e7); }},
        BOOL_FIELD(L"lyrics.found", lyrics.found), BOOL_FIELD(L"lyrics.synced", lyrics.synced),
        TEXT_FIELD(L"lyrics.titleKey", lyrics.titleKey), TEXT_FIELD(L"lyrics.artistKey", lyrics.artistKey),
        {L"lyrics.lines", [](Target& t, const std::wstring& v) { t.live.lyrics.lines = std::make_shared<const std::vector<LyricsLine>>(LyricsLines(v)); }},
        {L"audio.levels", [](Target& t, const std::wstring& v) {
             const std::vector<float> list = Floats(v);
             // A short list is repeated until all 48 slots are filled: with "0.1, 0.5, 0.9" slot 3
             // holds 0.1 again and slot 4 holds 0.5. Values past the 48th are ignored. An empty
             // list gives zeros, and testing for it first avoids a modulo by zero.
             for (size_t i = 0; i < 48; ++i) t.live.audio.levels[i] = list.empty() ? 0 : list[i % list.size()];
             t.live.audio.count = 48;
         }},
        {L"audio.bands", [](Target& t, const std::wstring& v) {
             const std::vector<float> list = Floats(v);
             // Repeats a short list over the 24 bands as above, but leaves the count alone, which
             // the levels entry sets.
             for (size_t i = 0; i < 24; ++i) t.live.audio.bands[i] = list.empty() ? 0 : list[i % list.size()];
         }},
        BOOL_FIELD(L"weather.valid", weather.valid), FLOAT_FIELD(L"weather.temperature", weather.temperature),
        INT_FIELD(L"weather.weatherCode", weather.weatherCode), TEXT_FIELD(L"weather.condition", weather.condition),
        TIME_FIELD(L"weather.fetchedAt", weather.fetchedAt),
        TEXT_FIELD(L"system.microphoneUser", system.microphoneUser), TEXT_FIELD(L"system.cameraUser", system.cameraUser),
        {L"textEntryActive", [](Target& t, const std::wstring& v) { t.result.textEntrySet = true; t.result.textEntry = Bool(v); }},
    };
    return fields;
}

// "recentLookups.N.field": entry N (0..15) of the recent lookups.
bool SetRecentLookup(IslandLiveState& live, const std::wstring& name, const std::wstring& value) {
    const std::wstring prefix = L"recentLookups.";
    // rfind from position 0 tests the start of the name alone. False tells the caller that the
    // name is not one of these, so it can try the next function.
    if (name.rfind(prefix, 0) != 0) return false;
    const size_t dot = name.find(L'.', prefix.size());
    if (dot == std::wstring::npos) return false;
    // The number lies between the prefix and the next dot: in "recentLookups.2.title" it starts at
    // 14, the dot is at 15 and the field name begins at 16.
    const int index = Int(name.substr(prefix.size(), dot - prefix.size()));
    if (index < 0 || index > 15) return false;
    // Grows the list on demand and never shrinks it, so entries may be named in any order. Naming
    // entry 2 first creates 0 and 1 with default values. The limit of 15 above bounds the growth,
    // and the reference below is taken after the resize because that can move the entries.
    if (live.recentLookups.size() <= size_t(index)) live.recentLookups.resize(size_t(index) + 1);
    LookupHistoryEntry& e = live.recentLookups[size_t(index)];
    const std::wstring field = name.substr(dot + 1);
    if (field == L"query") e.query = value;
    else if (field == L"title") e.title = value;
    else if (field == L"snippet") e.snippet = value;
    else if (field == L"source") e.source = value;
    else return false;
    return true;
}

// "mediaSessions.N.field": session N (0..15) of the media sessions.
bool SetMediaSession(IslandLiveState& live, const std::wstring& name, const std::wstring& value) {
    // Follows the same steps as the recent lookups. The two prefixes differ, so a name accepted by
    // one function is never meant for the other.
    const std::wstring prefix = L"mediaSessions.";
    if (name.rfind(prefix, 0) != 0) return false;
    const size_t dot = name.find(L'.', prefix.size());
    if (dot == std::wstring::npos) return false;
    const int index = Int(name.substr(prefix.size(), dot - prefix.size()));
    if (index < 0 || index > 15) return false;
    if (live.mediaSessions.size() <= size_t(index)) live.mediaSessions.resize(size_t(index) + 1);
    MediaSessionEntry& e = live.mediaSessions[size_t(index)];
    const std::wstring field = name.substr(dot + 1);
    // Texts are stored as they stand; the playing flag goes through Bool and knows the same four
    // spellings of true as the table's flags.
    if (field == L"sourceAppId") e.sourceAppId = value;
    else if (field == L"displayName") e.displayName = value;
    else if (field == L"badge") e.badge = value;
    else if (field == L"playing") e.playing = Bool(value);
    else return false;
    return true;
}

// A named field makes its record the scene's. The microphone and camera values are the
// scene's in any case (no privacy poll runs under a scene).
void NoteRecord(SceneRecords& named, const std::wstring& name) {
    // System figures are noted one bit each, so a scene can fix the processor load and leave the
    // graphics load to the sampler. Battery and brightness are noted as whole records by their
    // prefix: "battery.percent" alone claims the battery record. Names that match none of these
    // leave the notes unchanged.
    static const std::map<std::wstring, unsigned> load = {
        {L"system.cpu", kSceneCpu},         {L"system.memoryLoad", kSceneMemoryLoad},
        {L"system.ramUsed", kSceneRamUsed}, {L"system.ramTotal", kSceneRamTotal},
        {L"system.diskFree", kSceneDiskFree}, {L"system.gpu", kSceneGpu},
        {L"system.frameRate", kSceneFrameRate}, {L"system.networkSent", kSceneNetworkSent},
        {L"system.networkReceived", kSceneNetworkReceived},
    };
    if (name.rfind(L"battery.", 0) == 0) named.battery = true;
    else if (name.rfind(L"brightness.", 0) == 0) named.brightness = true;
    else if (auto it = load.find(name); it != load.end()) named.load |= it->second;
}

}  // namespace

// Overlays a sample with the scene's figures, one bit of the mask per figure, in the bits
// NoteRecord collects. With kSceneCpu and kSceneGpu set, those two come from the scene and the
// rest of the sample stays as measured.
void KeepSceneLoad(HardwareStats& sample, const HardwareStats& scene, unsigned load) {
    if (load & kSceneCpu) sample.cpu = scene.cpu;
    if (load & kSceneMemoryLoad) sample.memoryLoad = scene.memoryLoad;
    if (load & kSceneRamUsed) sample.ramUsed = scene.ramUsed;
    if (load & kSceneRamTotal) sample.ramTotal = scene.ramTotal;
    if (load & kSceneDiskFree) sample.diskFree = scene.diskFree;
    if (load & kSceneGpu) sample.gpu = scene.gpu;
    if (load & kSceneFrameRate) sample.frameRate = scene.frameRate;
    if (load & kSceneNetworkSent) sample.networkSent = scene.networkSent;
    if (load & kSceneNetworkReceived) sample.networkReceived = scene.networkReceived;
}

// Nothing is reset first, so fields the text does not name keep what the state already held; a
// scene that must stand alone needs a fresh state. No lock is taken here, so a caller passing the
// shared state has to hold its mutex.
SceneResult ApplySceneText(const std::wstring& text, IslandLiveState& live, const SceneContext& context) {
    SceneResult result;
    Target target{live, context, result};
    size_t pos = 0;
    // The position moves to one past each line end, so after the last line it exceeds the size and
    // the loop stops. An empty text, or one ending in a newline, gives one more empty line, which
    // is skipped below.
    while (pos <= text.size()) {
        size_t end = text.find(L'\n', pos);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        // The marks count only at the start of the trimmed line, so a title may contain # or ;
        // further on.
        if (line.empty() || line[0] == L'#' || line[0] == L';') continue;
        const size_t eq = line.find(L'=');
        if (eq == std::wstring::npos) {
            // Reported as the whole line, since there is no name to single out; an unknown name
            // further down is reported without its value.
            result.unknown.push_back(line);
            continue;
        }
        // The first equals sign splits, so a value may hold more of them: "media.title = a=b"
        // gives the name media.title and the value "a=b".
        const std::wstring name = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
        // Names from the table alone reach NoteRecord, as the numbered entries belong to none of
        // the records it tracks. The fallbacks run left to right and stop at the first that
        // accepts the name.
        if (auto it = Fields().find(name); it != Fields().end()) {
            it->second(target, value);
            NoteRecord(result.named, name);
        } else if (!SetRecentLookup(live, name, value) && !SetMediaSession(live, name, value)) result.unknown.push_back(name);
    }
    return result;
}
