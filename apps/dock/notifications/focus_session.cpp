#include "notifications/focus_session.h"

namespace vm {

// FIXME: the notification centre's reading replaces this.
bool focus_session_active() { return false; }

}  // namespace vm
