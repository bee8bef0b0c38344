// The system's media sessions through the Windows Runtime session manager (Windows 10 1809
// and later). The interfaces are declared here from their documented ids and method order;
// activation is resolved at run time. Where the class is not registered (older Windows, Wine)
// the manager request fails every time and the island shows no media; nothing is reported.
#include <windows.h>
#include <inspectable.h>
#include <roapi.h>
#include <winstring.h>
#include <wrl/client.h>

#include "media/media_source.h"
#include "shell/winrt.h"
#include "shell/winrt_devices.h"

namespace {

using Microsoft::WRL::ComPtr;
using vm::winrt::IAsyncOperation;
using vm::winrt::IDataReader;
using vm::winrt::IDataReaderFactory;
using vm::winrt::IID_IDataReaderFactory;
using vm::winrt::IID_IRandomAccessStream;
using vm::winrt::IInputStream;
using vm::winrt::IRandomAccessStream;
using vm::winrt::IRandomAccessStreamReference;

// Asked for when the activation factory is fetched in Manager.
constexpr GUID IID_ManagerStatics = {0x2050C4EE, 0x11A0, 0x57DE, {0xAE, 0xD7, 0xC9, 0x7C, 0x70, 0x33, 0x82, 0x45}};
// AsyncOperationCompletedHandler<T> for the manager, the media properties, a stream with its
// content type, UInt32 and Boolean (ids derived from the parameterised type names).
constexpr GUID IID_ManagerCompleted = {0x10F0074E, 0x923D, 0x5510, {0x8F, 0x4A, 0xDD, 0xE3, 0x77, 0x54, 0xCA, 0x0E}};
// Each handler id belongs to one result type. Await must be given the id that fits the operation,
// with a result pointer of the same type.
constexpr GUID IID_PropertiesCompleted = {0x84593A3D, 0x951A, 0x55B6, {0x83, 0x53, 0x52, 0x05, 0xE5, 0x77, 0x79, 0x7B}};
constexpr GUID IID_StreamCompleted = {0x3DDDECF4, 0x1D39, 0x58E8, {0x83, 0xB1, 0xDB, 0xED, 0x54, 0x1C, 0x7F, 0x35}};
constexpr GUID IID_UInt32Completed = {0x9343B6E7, 0xE3D2, 0x5E4A, {0xAB, 0x2D, 0x2B, 0xCE, 0x49, 0x19, 0xA6, 0xA4}};
constexpr GUID IID_BooleanCompleted = {0xC1D3D1A2, 0xAE17, 0x5A5F, {0xB5, 0xA2, 0xBD, 0xCC, 0x88, 0x44, 0x88, 0x9A}};

// Calls go through the vtable by position, so the order here is the contract. Methods nobody calls
// must stay declared: without get_Subtitle, get_AlbumArtist and the others, get_Artist and
// get_Thumbnail would land on the wrong slots. Unused object results are typed plainly as
// IInspectable.
struct IMediaProperties : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Title(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Subtitle(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AlbumArtist(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Artist(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AlbumTitle(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_TrackNumber(INT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Genres(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AlbumTrackCount(INT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PlaybackType(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Thumbnail(IRandomAccessStreamReference** value) = 0;
};

// The status enumeration is received as a plain int and handed on unchanged.
struct IPlaybackInfo : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Controls(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PlaybackStatus(int* value) = 0;
};

// Times are passed as bare 64-bit counts of 100 ns, so a position of 90 seconds arrives as
// 900000000. LastUpdatedTime is a point in time in the same unit, not a length.
struct ITimelineProperties : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_StartTime(INT64* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_EndTime(INT64* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MinSeekTime(INT64* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MaxSeekTime(INT64* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Position(INT64* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LastUpdatedTime(INT64* value) = 0;
};

// The long run of unused Try methods holds the slots in front of the ones that are called, up to
// TryChangePlaybackPositionAsync at the end.
struct ISession : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_SourceAppUserModelId(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryGetMediaPropertiesAsync(IAsyncOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTimelineProperties(ITimelineProperties** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPlaybackInfo(IPlaybackInfo** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryPlayAsync(IAsyncOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryPauseAsync(IAsyncOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryStopAsync(IAsyncOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryRecordAsync(IAsyncOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryFastForwardAsync(IAsyncOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryRewindAsync(IAsyncOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TrySkipNextAsync(IAsyncOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TrySkipPreviousAsync(IAsyncOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryChangeChannelUpAsync(IAsyncOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryChangeChannelDownAsync(IAsyncOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryTogglePlayPauseAsync(IAsyncOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryChangeAutoRepeatModeAsync(int mode, IAsyncOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryChangePlaybackRateAsync(DOUBLE rate, IAsyncOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryChangeShuffleActiveAsync(boolean active, IAsyncOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryChangePlaybackPositionAsync(INT64 position, IAsyncOperation** operation) = 0;
};

// IVectorView<GlobalSystemMediaTransportControlsSession>
struct ISessionList : IInspectable {
    // Only the first two slots of the vector view are declared; leaving out methods that follow
    // them does not shift these.
    virtual HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, ISession** item) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) = 0;
};

struct IManager : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE GetCurrentSession(ISession** session) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSessions(ISessionList** sessions) = 0;
};

struct IManagerStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE RequestAsync(IAsyncOperation** operation) = 0;
};

// Takes over the string and deletes it, so the caller must not use or free it afterwards. A null
// HSTRING is the empty string and gives empty text. The length comes from the call, not from a
// terminator, so embedded nulls survive.
std::wstring TakeString(HSTRING s) {
    UINT32 n = 0;
    const wchar_t* raw = WindowsGetStringRawBuffer(s, &n);
    std::wstring text(raw ? raw : L"", raw ? n : 0);
    WindowsDeleteString(s);
    return text;
}

// The getter is a small lambda around one property call. On failure `out` keeps its former value;
// on success the HSTRING is freed by TakeString.
template <class Getter>
bool ReadString(Getter get, std::wstring& out) {
    HSTRING s = nullptr;
    if (FAILED(get(&s))) return false;
    out = TakeString(s);
    return true;
}

// Starts an operation and waits for it; false when the call or the wait failed.
template <class Start>
bool Await(Start start, const GUID& handlerIid, void* result) {
    // Holds the operation for the whole wait and releases it on return. A call that succeeds
    // without giving an operation counts as failed.
    ComPtr<IAsyncOperation> op;
    if (FAILED(start(op.GetAddressOf())) || !op) return false;
    return vm::winrt::wait_for_async(op.Get(), handlerIid, result).ok();
}

// Serves the session methods that take no argument and answer with a Boolean. The return value
// says that the call completed; the session's own answer lands in `done` and is not passed on.
bool AwaitBoolean(ISession* s, HRESULT (STDMETHODCALLTYPE ISession::*call)(IAsyncOperation**)) {
    boolean done = 0;
    return Await([&](IAsyncOperation** op) { return (s->*call)(op); }, IID_BooleanCompleted, &done);
}

class SystemSession final : public MediaSession {
public:
    // Each wrapper shares ownership of its session by reference count, so it stays usable after
    // the list it came from is released.
    explicit SystemSession(ComPtr<ISession> s) : s_(std::move(s)) {}

    bool AppId(std::wstring& out) override {
        return ReadString([&](HSTRING* v) { return s_->get_SourceAppUserModelId(v); }, out);
    }
    bool PlaybackStatus(int& status) override {
        IPlaybackInfo* raw = nullptr;
        const HRESULT hr = s_->GetPlaybackInfo(&raw);
        ComPtr<IPlaybackInfo> info;
        // Attach takes over the reference the call returned without adding one. It comes before
        // the checks so that every exit releases it.
        info.Attach(raw);
        if (FAILED(hr) || !info) return false;
        return SUCCEEDED(info->get_PlaybackStatus(&status));
    }
    bool Properties(MediaPropertiesValue& out) override {
        ComPtr<IMediaProperties> props;
        if (!Await([&](IAsyncOperation** op) { return s_->TryGetMediaPropertiesAsync(op); }, IID_PropertiesCompleted,
                   props.GetAddressOf()) ||
            !props)
            return false;
        // Reset only after new properties have arrived, and needed before GetAddressOf below,
        // which would overwrite a held pointer without releasing it. If a later read fails, no
        // picture of the former track is left behind.
        thumbnail_.Reset();
        // The reads stop at the first failure, so after false `out` may be partly filled, for
        // example with a new title and the old artist.
        if (!ReadString([&](HSTRING* v) { return props->get_Title(v); }, out.title) ||
            !ReadString([&](HSTRING* v) { return props->get_Artist(v); }, out.artist) ||
            !ReadString([&](HSTRING* v) { return props->get_AlbumTitle(v); }, out.album) ||
            FAILED(props->get_Thumbnail(thumbnail_.GetAddressOf())))
            return false;
        // A track without a picture is a success with a null reference, not an error.
        out.hasThumbnail = thumbnail_ != nullptr;
        return true;
    }
    bool Timeline(std::optional<MediaTimelineValue>& out) override {
        // Three outcomes: false when a read failed, true with an empty `out` when the session has
        // no timeline, true with a value otherwise.
        out.reset();
        ITimelineProperties* raw = nullptr;
        const HRESULT hr = s_->GetTimelineProperties(&raw);
        ComPtr<ITimelineProperties> tl;
        tl.Attach(raw);
        if (FAILED(hr)) return false;
        if (!tl) return true;
        MediaTimelineValue v;
        INT64 position = 0, end = 0, updated = 0;
        if (FAILED(tl->get_Position(&position)) || FAILED(tl->get_EndTime(&end))) return false;
        v.position = position;
        v.endTime = end;
        // The update time is optional: without it the position and end are still reported and
        // lastUpdated keeps its default.
        if (SUCCEEDED(tl->get_LastUpdatedTime(&updated))) v.lastUpdated = updated;
        out = v;
        return true;
    }
    // Needs an earlier Properties call on this same object, which stores the reference. None
    // covers a missing picture, one that does not open and a size out of range; Failed means the
    // stream opened but its bytes could not be read.
    ThumbnailRead Thumbnail(std::vector<std::uint8_t>& bytes) override {
        if (!thumbnail_) return ThumbnailRead::None;
        ComPtr<IInspectable> opened;
        if (!Await([&](IAsyncOperation** op) { return thumbnail_->OpenReadAsync(op); }, IID_StreamCompleted,
                   opened.GetAddressOf()) ||
            !opened)
            return ThumbnailRead::None;
        ComPtr<IRandomAccessStream> stream;
        UINT64 size = 0;
        // The operation's result is taken as a general object, then asked for the stream interface
        // that has the size and the input stream.
        if (FAILED(opened->QueryInterface(IID_IRandomAccessStream, reinterpret_cast<void**>(stream.GetAddressOf()))) || FAILED(stream->get_Size(&size))) return ThumbnailRead::None;
        // Checked before the size is narrowed to UINT32 and before memory is taken for it.
        if (size < 1 || size > kMaxThumbnailBytes) return ThumbnailRead::None;
        ComPtr<IInputStream> input;
        ComPtr<IDataReaderFactory> factory;
        ComPtr<IDataReader> reader;
        if (FAILED(stream->GetInputStreamAt(0, input.GetAddressOf())) ||
            FAILED(vm::winrt::activation_factory(L"Windows.Storage.Streams.DataReader", IID_IDataReaderFactory,
                                                 reinterpret_cast<void**>(factory.GetAddressOf()))) ||
            FAILED(factory->CreateDataReader(input.Get(), reader.GetAddressOf())) || !reader)
            return ThumbnailRead::Failed;
        // A load may end with fewer bytes than asked for. With 5000 of 8000 loaded the picture is
        // incomplete, so it is given up before ReadBytes asks for all 8000.
        UINT32 loaded = 0;
        if (!Await([&](IAsyncOperation** op) { return reader->LoadAsync(UINT32(size), op); }, IID_UInt32Completed,
                   &loaded) ||
            loaded < size)
            return ThumbnailRead::Failed;
        // The buffer must have its full size before ReadBytes writes into it. If that read fails,
        // `bytes` stays resized, so callers go by the result and not by its length.
        bytes.resize(size_t(size));
        if (FAILED(reader->ReadBytes(UINT32(size), bytes.data()))) return ThumbnailRead::Failed;
        return ThumbnailRead::Bytes;
    }
    // The position is in 100 ns units: 30 seconds is 300000000. True means the request completed,
    // as in AwaitBoolean.
    bool ChangePlaybackPosition(std::int64_t position) override {
        boolean done = 0;
        return Await([&](IAsyncOperation** op) { return s_->TryChangePlaybackPositionAsync(position, op); },
                     IID_BooleanCompleted, &done);
    }
    bool Transport(int action) override {
        // 0 is previous, 1 toggles play and pause, 2 is next; another number returns false without
        // calling the session.
        switch (action) {
        case 0: return AwaitBoolean(s_.Get(), &ISession::TrySkipPreviousAsync);
        case 1: return AwaitBoolean(s_.Get(), &ISession::TryTogglePlayPauseAsync);
        case 2: return AwaitBoolean(s_.Get(), &ISession::TrySkipNextAsync);
        default: return false;
        }
    }

private:
    ComPtr<ISession> s_;
    ComPtr<IRandomAccessStreamReference> thumbnail_;  // of the latest properties
};

class SystemSource final : public MediaSessionSource {
public:
    // Must have returned true before Sessions or CurrentSession can succeed, since both return
    // false while manager_ is null. Once obtained, the manager is kept and later calls return at
    // once.
    bool Manager() override {
        if (manager_) return true;
        // A class the system does not register (Wine has none) does not appear while the
        // island runs: it is asked for once, not every cycle. A manager the class fails to give
        // is asked for again next cycle.
        if (classMissing_) return false;
        ComPtr<IManagerStatics> statics;
        const HRESULT hr = vm::winrt::activation_factory(L"Windows.Media.Control.GlobalSystemMediaTransportControlsSessionManager",
                                                         IID_ManagerStatics, reinterpret_cast<void**>(statics.GetAddressOf()));
        if (FAILED(hr)) {
            classMissing_ = hr == REGDB_E_CLASSNOTREG;
            return false;
        }
        ComPtr<IManager> manager;
        // The request fills a local pointer, so a failed wait leaves manager_ null and the next
        // call asks again.
        if (!Await([&](IAsyncOperation** op) { return statics->RequestAsync(op); }, IID_ManagerCompleted,
                   manager.GetAddressOf()))
            return false;
        manager_ = manager;
        return manager_ != nullptr;
    }
    // All or nothing for the caller: if the second of three sessions cannot be fetched, the result
    // is false, though `out` already holds the first.
    bool Sessions(std::vector<MediaSessionRef>& out) override {
        out.clear();
        ComPtr<ISessionList> list;
        UINT32 n = 0;
        if (!manager_ || FAILED(manager_->GetSessions(list.GetAddressOf())) || !list || FAILED(list->get_Size(&n)))
            return false;
        for (UINT32 i = 0; i < n; ++i) {
            ComPtr<ISession> s;
            if (FAILED(list->GetAt(i, s.GetAddressOf())) || !s) return false;
            // Each call makes new wrappers, so pointers from two cycles never compare equal for
            // the same session, and a thumbnail reference read through one wrapper is unknown to
            // the next.
            out.push_back(std::make_shared<SystemSession>(s));
        }
        return true;
    }
    // True with a null `out` means that no session is current; false means that the question
    // itself failed.
    bool CurrentSession(MediaSessionRef& out) override {
        out = nullptr;
        ComPtr<ISession> s;
        if (!manager_ || FAILED(manager_->GetCurrentSession(s.GetAddressOf()))) return false;
        if (s) out = std::make_shared<SystemSession>(s);
        return true;
    }

private:
    ComPtr<IManager> manager_;
    bool classMissing_ = false;
};

}  // namespace

// Creating the source touches no Runtime class; the first Manager call does that.
std::unique_ptr<MediaSessionSource> CreateSystemMediaSessionSource() { return std::make_unique<SystemSource>(); }
