#pragma once
// The tray's reading of an internet connection profile, apart from where the statics come from.
#include "shell/network_state.h"
#include "winrt_abi.h"

namespace vm {

NetworkState network_state_from(winrt::INetworkInformationStatics& statics);

}  // namespace vm
