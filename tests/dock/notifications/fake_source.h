/*
 * Lets a test drive the notification listener step by step, without Windows' own notifications or
 * real time. The test fills a Script and gives it to a ScriptedSource, which hands out a new
 * ScriptedListener at each request; they share the one Script, so counters and lists outlive a
 * listener that is dropped and obtained again. Waits holds the listener thread between its steps,
 * and ManualClock moves only when told to. While a listener thread runs, the Script is shared
 * between two threads and must be read and changed under its lock.
 */
#pragma once
// A scripted notification source, a wait that records what the listener asked for and runs
// only as far as the test lets it, a manual clock, and a window that counts
// WM_NOTIFICATIONS_CHANGED.
#include <windows.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "notifications/notification_centre.h"
#include "notifications/notification_env.h"
#include "notifications/notification_listener.h"
#include "runtime/dock_messages.h"

namespace vm::test {

// Marks app and display info as present. In the forwarding tests a single text comes out as the
// title with an empty body, and created decides the order of sending.
inline SourceToast toast(std::uint32_t id, std::string app, std::string app_id, std::vector<std::string> texts,
                         std::int64_t created) {
    SourceToast t;
    t.id = id;
    t.has_app_info = true;
    t.has_display_info = true;
    t.display_name = std::move(app);
    t.app_id = std::move(app_id);
    t.texts = std::move(texts);
    t.created = created;
    return t;
}

struct Script {
    std::mutex lock;
    bool current_ok = true;
    std::optional<int> access_status = 1;   // none: the call fails
    std::optional<int> request_answer = 1;  // none: the request fails
    bool subscribe_ok = true;
    // One answer per poll; none fails that poll. The last answer repeats.
    std::deque<std::optional<std::vector<SourceToast>>> lists;
    // What a successful poll returns. An answer taken from lists is moved here, which is how the
    // last one repeats; a test that needs no sequence can fill it directly.
    std::vector<SourceToast> standing;
    // Filled in call order, and with refused removals too.
    std::vector<NotificationRequest> carried;
    int currents = 0, requests = 0, polls = 0, subscribes = 0, unsubscribes = 0;
    int live = 0, most_live = 0;  // listener objects held at once: one per listener thread

    // Takes a pointer to the counter, so one locked reader serves them all. The caller must not
    // hold the lock already, since std::mutex is not recursive.
    int count(int Script::*field) {
        std::lock_guard g(lock);
        return this->*field;
    }
};

class ScriptedListener final : public NotificationListener {
public:
    explicit ScriptedListener(std::shared_ptr<Script> s) : s_(std::move(s)) {
        std::lock_guard g(s_->lock);
        // Raises live first and then keeps the peak: a second listener made before the first is
        // gone gives 2, and most_live stays at 2 after both have ended.
        s_->most_live = std::max(s_->most_live, ++s_->live);
    }
    ~ScriptedListener() override {
        std::lock_guard g(s_->lock);
        --s_->live;
    }
    Result<int> access_status() override {
        std::lock_guard g(s_->lock);
        if (!s_->access_status) return Err{"access", "", 0};
        return *s_->access_status;
    }
    Result<int> request_access() override {
        std::lock_guard g(s_->lock);
        ++s_->requests;
        if (!s_->request_answer) return Err{"request", "", 0};
        return *s_->request_answer;
    }
    // The callback is dropped, so the script never announces a change; new toasts are found by the
    // next poll.
    bool subscribe(std::function<void()>) override {
        std::lock_guard g(s_->lock);
        ++s_->subscribes;
        return s_->subscribe_ok;
    }
    void unsubscribe() override {
        std::lock_guard g(s_->lock);
        ++s_->unsubscribes;
    }
    // Records the request and then refuses it, so tests also cover a listener that has to go on
    // after a failed removal.
    Status remove_notification(std::uint32_t id) override {
        std::lock_guard g(s_->lock);
        s_->carried.push_back({NotificationRequest::Remove, id});
        return Err{"removal refused", "", 0};
    }
    Status clear_notifications() override {
        std::lock_guard g(s_->lock);
        s_->carried.push_back({NotificationRequest::ClearAll, 0});
        return Ok{};
    }
    // With lists holding A, none, B, successive polls give A, a failure, B and then B again.
    Result<SourceList> toasts() override {
        std::lock_guard g(s_->lock);
        ++s_->polls;
        if (!s_->lists.empty()) {
            auto next = std::move(s_->lists.front());
            s_->lists.pop_front();
            // The failed answer is used up but standing keeps the last good list.
            if (!next) return Err{"poll failed", "", 0};
            s_->standing = std::move(*next);
        }
        return SourceList{s_->standing};
    }

private:
    std::shared_ptr<Script> s_;
};

class ScriptedSource final : public NotificationSource {
public:
    explicit ScriptedSource(std::shared_ptr<Script> s) : s_(std::move(s)) {}
    Result<std::unique_ptr<NotificationListener>> current() override {
        {
            std::lock_guard g(s_->lock);
            ++s_->currents;
            if (!s_->current_ok) return Err{"class not registered", "", static_cast<long>(0x80040154UL)};
        }
        // Made outside the block above because the listener's constructor takes the same lock, and
        // holding it here would deadlock.
        return std::unique_ptr<NotificationListener>(new ScriptedListener(s_));
    }

private:
    std::shared_ptr<Script> s_;
};

// The listener's waits: each is recorded, then held until the test allows it or a wake ends it.
struct Waits {
    std::mutex lock;
    std::vector<std::chrono::nanoseconds> asked;
    long allowed = 0;

    // Records the wait before holding it, so once size() is n the test knows that all work before
    // the nth wait is done. The lock is released during each inner wait so that allow(), seen()
    // and size() can get in.
    void wait(std::chrono::nanoseconds d) {
        std::unique_lock g(lock);
        asked.push_back(d);
        while (allowed == 0) {
            g.unlock();
            bool woken = wait_notification_listener(0, 2'000'000);
            g.lock();
            // A wake ends the wait without using up a permit, so permits already given stay for
            // later waits.
            if (woken) return;
        }
        --allowed;
    }
    // Permits add up, and each lets one wait through. Nothing is signalled here; the held wait
    // sees the new count when its loop comes round.
    void allow(long n) {
        std::lock_guard g(lock);
        allowed += n;
    }
    std::vector<std::chrono::nanoseconds> seen() {
        std::lock_guard g(lock);
        return asked;
    }
    std::size_t size() {
        std::lock_guard g(lock);
        return asked.size();
    }
};

struct ManualClock {
    std::mutex lock;
    // Starts away from zero, which leaves room for times before it.
    NotificationClock::time_point t = NotificationClock::time_point(std::chrono::hours(1));
    NotificationClock::time_point now() {
        std::lock_guard g(lock);
        return t;
    }
    void advance(std::chrono::nanoseconds d) {
        std::lock_guard g(lock);
        t += d;
    }
};

// A window of the test thread; counts the WM_NOTIFICATIONS_CHANGED waiting in its queue.
class PostCounter {
public:
    // A message-only window belongs to the thread that creates it, and take() must run on that
    // same thread, because PeekMessageW retrieves only the calling thread's messages.
    PostCounter() {
        window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    ~PostCounter() { DestroyWindow(window_); }
    HWND window() const { return window_; }
    // Removes what it counts, so a call whose result is dropped clears earlier posts before the
    // step under test.
    int take() {
        int n = 0;
        MSG m;
        while (PeekMessageW(&m, window_, WM_NOTIFICATIONS_CHANGED, WM_NOTIFICATIONS_CHANGED, PM_REMOVE)) ++n;
        return n;
    }

private:
    HWND window_ = nullptr;
};

inline void reset_centre() {
    auto& c = notification_center();
    std::lock_guard g(c.lock);
    // Replaces the content alone; the lock beside it stays, since it is held at this moment.
    c.center = NotificationCenter{};
}

}  // namespace vm::test
