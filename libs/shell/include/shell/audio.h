#pragma once
// Master volume, mute and the output list of the default render endpoint (Core Audio).
// Without a sound device every query answers "no output": none, an empty list or an error.
#include <windows.h>
#include <endpointvolume.h>
#include <mmdeviceapi.h>
#include <wrl/client.h>

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace vm {

struct MasterVolume {
    float level = 0;  // 0..1
    bool muted = false;
};

struct AudioOutput {
    std::string id;
    std::string name;  // empty when unreadable
    bool is_default = false;
};

// COM must be initialised on the calling thread.
Result<Microsoft::WRL::ComPtr<IAudioEndpointVolume>> open_endpoint_volume();
inline Result<Microsoft::WRL::ComPtr<IAudioEndpointVolume>> open_default_endpoint_volume() {
    return open_endpoint_volume();
}
std::optional<MasterVolume> master_volume_state();
Status set_master_mute(bool muted);
// A positive step unmutes first; the level stays within 0..1.
Status step_master_volume(float step);
Status step_endpoint_volume(IAudioEndpointVolume& endpoint, float step);
std::vector<AudioOutput> audio_output_devices();
std::string audio_device_name(IMMDevice* device);

}  // namespace vm
