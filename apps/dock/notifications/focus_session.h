#pragma once
// Whether a Windows Focus session is active, as the notification centre reads it.

namespace vm {

bool focus_session_active();

}  // namespace vm
