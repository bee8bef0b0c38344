#pragma once
// Whether a Windows Focus session is active.
namespace vm {
// True only when Windows answers that a Focus session runs; false when not, unsupported or unreadable.
bool focus_session_active();
}  // namespace vm
