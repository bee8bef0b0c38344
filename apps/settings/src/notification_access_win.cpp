// The notification access request. Windows wants it made on the UI thread; the waiting happens
// on a blocking thread without COM, so the window stays responsive however long Windows takes.
// Under Wine the listener class is not registered and the reply says access is not available.
#include "notification_access.h"

#include <wrl/client.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "dock_apps.h"
#include "shell/user_notification_abi.h"
#include "shell_services.h"

namespace vm {

namespace {

using Microsoft::WRL::ComPtr;

// Either the pending operation or the Windows error that kept it from being made.
struct AccessMessage {
    ComPtr<winrt::IAsyncOperation> operation;
    HRESULT error = S_OK;
};

// A channel used once: one send, or a close when the sending end goes away without one.
struct OneShot {
    std::mutex lock;
    std::condition_variable changed;
    std::optional<AccessMessage> message;
    bool closed = false;
};

class AccessSender {
public:
    explicit AccessSender(std::shared_ptr<OneShot> channel) : channel_(std::move(channel)) {}
    AccessSender(AccessSender&&) = default;
    AccessSender& operator=(AccessSender&&) = default;
    ~AccessSender() { close(); }
    void send(AccessMessage m) {
        if (!channel_) return;
        {
            std::lock_guard g(channel_->lock);
            channel_->message = std::move(m);
        }
        close();
    }

private:
    void close() {
        if (!channel_) return;
        {
            std::lock_guard g(channel_->lock);
            channel_->closed = true;
        }
        channel_->changed.notify_all();
        channel_.reset();
    }
    std::shared_ptr<OneShot> channel_;
};

void notification_access_worker(AccessSender sender, const ActivationFactory& factory) {
    ComPtr<winrt::IUserNotificationListenerStatics> statics;
    HRESULT hr = factory(winrt::kUserNotificationListenerClass, winrt::IID_IUserNotificationListenerStatics,
                         reinterpret_cast<void**>(statics.GetAddressOf()));
    ComPtr<winrt::IUserNotificationListener> listener;
    if (SUCCEEDED(hr)) hr = statics->get_Current(listener.GetAddressOf());
    if (SUCCEEDED(hr) && !listener) hr = E_POINTER;
    AccessMessage m;
    if (SUCCEEDED(hr)) hr = listener->RequestAccessAsync(m.operation.GetAddressOf());
    if (SUCCEEDED(hr) && !m.operation) hr = E_POINTER;
    if (FAILED(hr)) m = AccessMessage{nullptr, hr};
    sender.send(std::move(m));
}

std::string json_text(std::string_view text) {
    json::Writer w(json::Layout::Compact);
    w.string(text);
    auto out = w.finish();
    return out.ok() ? std::move(out.value()) : std::string("null");
}

Result<std::string> notification_access_blocking(const std::shared_ptr<OneShot>& channel) {
    AccessMessage m;
    {
        std::unique_lock g(channel->lock);
        channel->changed.wait(g, [&] { return channel->closed; });
        if (!channel->message) return Err{std::string(kClosedChannelText)};
        m = std::move(*channel->message);
        channel->message.reset();
    }
    if (!m.operation) return Err{std::string(kAccessUnavailablePrefix) + windows_error_text(m.error)};
    auto status = winrt::UserNotificationListenerAccessStatus::Unspecified;
    if (Status s = winrt::wait_for_async(m.operation.Get(), winrt::IID_AccessStatusCompleted, &status); !s.ok()) {
        return Err{windows_error_text(s.error().code)};
    }
    m.operation.Reset();
    if (status != winrt::UserNotificationListenerAccessStatus::Allowed) return json_text(kAccessNotGrantedText);
    notify_both_docks();
    return json_text(kAccessGrantedText);
}

}  // namespace

void notification_access_future(Invocation invocation, ActivationFactory factory) {
    auto channel = std::make_shared<OneShot>();
    AppHandle* app = invocation.app;
    // The work owns the sending end: dropped unrun, it closes the channel.
    auto sender = std::make_shared<AccessSender>(channel);
    const bool queued = app && app->run_on_ui_thread([sender, factory]() mutable {
        notification_access_worker(std::move(*sender), factory);
    });
    sender.reset();
    if (!queued) {
        invocation.reply(Reply::error(std::string(kLoopEndedText)));
        return;
    }
    start_blocking_task(std::move(invocation), [channel] { return notification_access_blocking(channel); }, Apartment::None);
}

void notification_access(Invocation invocation) {
    notification_access_future(std::move(invocation), [](std::wstring_view name, const GUID& iid, void** out) {
        return winrt::activation_factory(name, iid, out);
    });
}

}  // namespace vm
