#pragma once
// The internet connection as the tray shows it, from Windows.Networking.Connectivity.
#include <windows.h>
#include <unknwn.h>

#include <cstdint>
#include <optional>

namespace vm {

struct NetworkState {
    uint8_t kind = 0;   // 0 no internet, 1 connected (not Wi-Fi, or unknown), 2 Wi-Fi
    uint8_t level = 0;  // Wi-Fi only: 1..4
};

// {71BA143F-598E-49D0-84EB-8FEBAEDCC195}: NetworkStatusChangedEventHandler, Invoke(IInspectable*).
inline constexpr GUID kNetworkStatusChangedHandlerIid = {
    0x71BA143F, 0x598E, 0x49D0, {0x84, 0xEB, 0x8F, 0xEB, 0xAE, 0xDC, 0xC1, 0x95}};

// Without the runtime class (as under Wine) the answer is kind 0.
NetworkState network_connection_state();

// Registers a NetworkStatusChangedEventHandler object; none when the class is unavailable.
std::optional<int64_t> add_network_status_handler(IUnknown* handler);
void remove_network_status_handler(int64_t token);

}  // namespace vm
