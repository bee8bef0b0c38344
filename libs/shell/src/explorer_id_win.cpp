/*
 * Feeds the process's WINDIR into the platform-neutral explorer_id_for.
 */
#include <windows.h>

#include "base/win.h"
#include "shell/app_id.h"

namespace vm {

std::string explorer_id() { return explorer_id_for(get_env(L"WINDIR")); }

}  // namespace vm
