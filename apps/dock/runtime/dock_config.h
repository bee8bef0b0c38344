#pragma once
// The configuration record as the dock uses it.
#include "config/config.h"
