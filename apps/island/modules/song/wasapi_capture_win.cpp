/*
 * Wraps a WASAPI client as a capture source whose packets the caller polls. Open does all the
 * setup and returns a stream that is already running; the caller then asks for the packet size,
 * takes the buffer and releases it. COM must be initialised on the calling thread before Open and
 * stay so until the source is destroyed.
 */
#include "song/wasapi_capture_win.h"

#include <cstring>

using Microsoft::WRL::ComPtr;

namespace {

// KSDATAFORMAT_SUBTYPE_IEEE_FLOAT
constexpr GUID kFloatSubformat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

}  // namespace

CaptureFormat CaptureFormatOf(const WAVEFORMATEX* w) {
    CaptureFormat f;
    if (!w) return f;
    f.tag = w->wFormatTag;
    f.channels = w->nChannels;
    f.rate = w->nSamplesPerSec;
    f.bits = w->wBitsPerSample;
    f.blockAlign = w->nBlockAlign;
    f.extensionSize = w->cbSize;
    // The subformat lies in the 22 extra bytes of the extensible layout, so it is read only when
    // the header declares them.
    if (w->wFormatTag == WAVE_FORMAT_EXTENSIBLE && w->cbSize >= 22) {
        const auto* x = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(w);
        f.floatSubformat = std::memcmp(&x->SubFormat, &kFloatSubformat, sizeof(GUID)) == 0;
    }
    return f;
}

std::unique_ptr<WasapiCaptureSource> WasapiCaptureSource::Open(bool microphone, REFERENCE_TIME bufferDuration) {
    std::unique_ptr<WasapiCaptureSource> s(new WasapiCaptureSource);
    ComPtr<IMMDeviceEnumerator> enumerator;
    ComPtr<IMMDevice> device;
    // Loopback records what is being played, so it opens the render endpoint rather than a capture
    // one. On any failure the destructor releases what was obtained so far.
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, IID_PPV_ARGS(&enumerator))) ||
        FAILED(enumerator->GetDefaultAudioEndpoint(microphone ? eCapture : eRender, eConsole, &device)) ||
        FAILED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                reinterpret_cast<void**>(s->client_.GetAddressOf()))) ||
        FAILED(s->client_->GetMixFormat(&s->mix_)))
        return nullptr;
    if (FAILED(s->client_->Initialize(AUDCLNT_SHAREMODE_SHARED, microphone ? 0 : AUDCLNT_STREAMFLAGS_LOOPBACK,
                                      bufferDuration, 0, s->mix_, nullptr)) ||
        FAILED(s->client_->GetService(IID_PPV_ARGS(&s->capture_))) || FAILED(s->client_->Start()))
        return nullptr;
    // Set only after Start succeeded, so the destructor never stops a client that was not started.
    s->started_ = true;
    s->format_ = CaptureFormatOf(s->mix_);
    return s;
}

WasapiCaptureSource::~WasapiCaptureSource() {
    if (started_) client_->Stop();
    if (mix_) CoTaskMemFree(mix_);
}

bool WasapiCaptureSource::NextPacketSize(std::uint32_t& frames) {
    UINT32 n = 0;
    if (FAILED(capture_->GetNextPacketSize(&n))) return false;
    frames = n;
    return true;
}

// The data pointer is valid only until ReleaseBuffer, which must follow with the same frame count.
bool WasapiCaptureSource::GetBuffer(const std::uint8_t*& data, std::uint32_t& frames, bool& silent) {
    BYTE* p = nullptr;
    UINT32 n = 0;
    DWORD flags = 0;
    if (FAILED(capture_->GetBuffer(&p, &n, &flags, nullptr, nullptr))) return false;
    data = p;
    frames = n;
    silent = (flags & AUDCLNT_BUFFERFLAGS_SILENT) != 0;
    return true;
}

void WasapiCaptureSource::ReleaseBuffer(std::uint32_t frames) { capture_->ReleaseBuffer(frames); }
