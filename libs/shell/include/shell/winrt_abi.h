#pragma once
// The shell library's Windows Runtime helpers (activation factories, waiting for operations)
// for the programs that declare further runtime interfaces of their own.
#include "../../src/winrt_abi.h"
