#pragma once
// Shared state of one compositor: change stamps, running animations, targets, frame scheduling.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "comp/compositor.h"

namespace vm::comp::detail {

struct Renderer;

struct Core {
    std::function<double()> clock;
    bool schedule = true;
    bool present_from_thread = true;
    uint64_t next_stamp = 1;
    std::vector<Animatable*> animating;
    std::vector<Visual*> genie_bound;
    std::vector<WindowTarget*> targets;
    std::weak_ptr<GraphicsDevice> device;
    // Keeps the device while the compositor lives; dropped with it (the device holds the core).
    std::shared_ptr<GraphicsDevice> device_keep;
    std::unique_ptr<Renderer> renderer;
    HWND frame_window = nullptr;
    bool frame_posted = false;
    bool timer_armed = false;
    bool committing = false;  // changes made by a frame itself are drawn by that frame
    int holds = 0;  // live frame holds: a frame asked for meanwhile waits for the last one
    bool held_frame = false;
    std::set<std::string> reported;  // errors already written once

    ~Core();
    uint64_t stamp() { return next_stamp++; }
    double now() const;
    void request_frame();
    // Advances running animations and bound genie strips to now.
    void tick(double now);
    Status commit();
    // A commit whose failures (and exceptions) are reported, for the frame message and holds.
    void commit_reporting() noexcept;
    void release_hold() noexcept;
    void report(const Err& e);
    void update_frame_timer();
};

}  // namespace vm::comp::detail
