#pragma once
// The shell services the dock's runtime calls.
#include "shell/audio.h"
#include "shell/autostart.h"
#include "shell/lower_case.h"
#include "shell/network_state.h"
#include "shell/shortcut.h"
#include "shell/system_info.h"
#include "shell/taskbar.h"
#include "shell/taskbar_pins.h"
#include "shell/tasks.h"
#include "shell/window_tracker.h"
