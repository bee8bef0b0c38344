#pragma once
// Windows' notification listener interfaces, for the dock's listener and the settings
// program's access request.
#include "../../src/user_notification_abi.h"
