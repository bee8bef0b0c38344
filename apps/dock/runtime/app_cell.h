#pragma once
// The UI thread's cell for the App: a borrow counter and the value. An event that finds the cell
// in use is dropped by its caller instead of waiting. Pure, no windows.h.
#include <cstdint>
#include <memory>
#include <utility>

namespace vm {

enum class BorrowResult { Ran, Busy, Empty };

template <class T>
class BorrowCell {
public:
    // Exclusive use for one reaction.
    template <class F>
    BorrowResult with_exclusive(F&& reaction) {
        if (count_ != 0) return BorrowResult::Busy;
        count_ = -1;
        if (!value_) { count_ = 0; return BorrowResult::Empty; }
        Release release{count_, 0};
        reaction(*value_);
        return BorrowResult::Ran;
    }

    // Shared look that never waits: false when the cell is taken for writing or empty.
    template <class F>
    bool with_shared(F&& look) {
        if (count_ < 0 || !value_) return false;
        ++count_;
        Release release{count_, count_ - 1};
        return look(static_cast<const T&>(*value_));
    }

    bool busy() const { return count_ != 0; }
    bool has_value() const { return value_ != nullptr; }
    std::int64_t count() const { return count_; }

    // The caller guarantees nobody holds the cell.
    std::unique_ptr<T> exchange(std::unique_ptr<T> next) { return std::exchange(value_, std::move(next)); }

private:
    struct Release {
        std::int64_t& count;
        std::int64_t back;
        ~Release() { count = back; }
    };
    std::int64_t count_ = 0;
    std::unique_ptr<T> value_;
};

// What a dropped event does next so that no one-shot reaction is lost for good.
enum class BusyFollowUp { Nothing, RearmTimer, RepostOnce, NextTurn };

// lParam of a "Velmoran.ConfigChanged" the dock re-posted itself.
inline constexpr std::intptr_t kReloadReposted = 0x564D;
// lParam of a WM_TASKBAR_REHIDDEN the dock re-posted itself.
inline constexpr std::intptr_t kRehiddenReposted = 0x564E;

inline BusyFollowUp busy_follow_up_for_timer(unsigned id) {
    // Timers 9 (the window poll) and 22 repeat by themselves; every other dock timer is one-shot.
    return id == 9 || id == 22 ? BusyFollowUp::Nothing : BusyFollowUp::RearmTimer;
}

inline BusyFollowUp busy_follow_up_for_reload(std::intptr_t lparam) {
    return lparam == kReloadReposted ? BusyFollowUp::Nothing : BusyFollowUp::RepostOnce;
}

// The re-hide's answer cannot be dropped (the AppBar record hangs on it): posted again once, and
// when that meets a busy App too, kept for the message loop's next turn.
inline BusyFollowUp busy_follow_up_for_rehidden(std::intptr_t lparam) {
    return lparam == kRehiddenReposted ? BusyFollowUp::NextTurn : BusyFollowUp::RepostOnce;
}

}  // namespace vm
