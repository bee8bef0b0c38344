// NetworkInformation through our own ABI declarations; the statics are kept for the life of the
// process once obtained. Without the class every answer is "no connection".
#include "shell/network_state.h"

#include <wrl/client.h>

#include <atomic>

#include "network_profile.h"
#include "shell/system_rules.h"

namespace vm {
namespace {

using Microsoft::WRL::ComPtr;

// Set at most once and never released or replaced, so the raw pointer can be handed out without a
// reference of its own.
std::atomic<winrt::INetworkInformationStatics*> g_statics{nullptr};

// A failure is not remembered: the next call tries the activation again.
winrt::INetworkInformationStatics* network_statics() {
    if (auto* s = g_statics.load()) return s;
    winrt::INetworkInformationStatics* fresh = nullptr;
    if (FAILED(winrt::activation_factory(L"Windows.Networking.Connectivity.NetworkInformation",
                                         winrt::IID_INetworkInformationStatics, reinterpret_cast<void**>(&fresh))) ||
        !fresh)
        return nullptr;
    winrt::INetworkInformationStatics* expected = nullptr;
    // Two threads may both activate the class. The loser releases its own object and returns the
    // winner's, which the failed exchange has put into expected.
    if (!g_statics.compare_exchange_strong(expected, fresh)) {
        fresh->Release();
        return expected;
    }
    return fresh;
}

}  // namespace

NetworkState network_connection_state() {
    winrt::INetworkInformationStatics* statics = network_statics();
    if (!statics) return {};
    return network_state_from(*statics);
}

// Gives the default state without a profile or with connectivity level 0, {1, 0} for a connection
// not known to be wireless, and {2, level} for Wi-Fi.
NetworkState network_state_from(winrt::INetworkInformationStatics& statics) {
    ComPtr<winrt::IConnectionProfile> profile;
    if (FAILED(statics.GetInternetConnectionProfile(profile.GetAddressOf())) || !profile) return {};
    int level = 0;
    if (FAILED(profile->GetNetworkConnectivityLevel(&level)) || level == 0) return {};
    ComPtr<winrt::IConnectionProfile2> profile2;
    boolean wlan = 0;
    if (FAILED(profile->QueryInterface(winrt::IID_IConnectionProfile2, reinterpret_cast<void**>(profile2.GetAddressOf()))) ||
        FAILED(profile2->get_IsWlanConnectionProfile(&wlan)) || !wlan)
        return {1, 0};
    std::optional<uint8_t> bars;
    ComPtr<winrt::IReferenceUInt8> ref;
    BYTE value = 0;
    // Missing signal bars do not undo the Wi-Fi answer: bars stays empty and wifi_level_from_bars
    // decides the level.
    if (SUCCEEDED(profile2->GetSignalBars(ref.GetAddressOf())) && ref && SUCCEEDED(ref->get_Value(&value))) bars = value;
    return {2, wifi_level_from_bars(bars)};
}

// The returned token is what remove_network_status_handler needs; no value means that nothing was
// registered.
std::optional<int64_t> add_network_status_handler(IUnknown* handler) {
    winrt::INetworkInformationStatics* statics = network_statics();
    if (!statics) return std::nullopt;
    winrt::EventToken token{};
    if (FAILED(statics->add_NetworkStatusChanged(handler, &token))) return std::nullopt;
    return token.value;
}

void remove_network_status_handler(int64_t token) {
    // network_statics returns the same object the handler was added to, since g_statics does not
    // change once set.
    if (winrt::INetworkInformationStatics* statics = network_statics()) statics->remove_NetworkStatusChanged({token});
}

}  // namespace vm
