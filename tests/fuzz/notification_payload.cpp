// The notification payload the dock sends the island (WM_COPYDATA): texts and an icon whose
// sides the sender states. The icon kept holds exactly the pixels its sides promise.
#include <vector>

#include "notifications/notification_payload.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The message's own buffer, exactly as long as it says.
    const std::vector<uint8_t> copy(data, data + size);
    NotificationPayload payload;
    if (ParseShowPayload(copy.data(), copy.size(), payload)) {
        FUZZ_CHECK(payload.seconds >= 3 && payload.seconds <= 15);
        if (!payload.icon.empty()) {
            FUZZ_CHECK(payload.iconWidth >= 1 && payload.iconWidth <= 256);
            FUZZ_CHECK(payload.icon.size() == size_t(payload.iconWidth) * payload.iconHeight * 4);
        }
        FUZZ_CHECK(!NotificationText(payload.appName, payload.title, payload.body).empty());
    }
    std::int32_t id = 0;
    FUZZ_CHECK(ParseDismissPayload(copy.data(), copy.size(), id) == (size >= 4));
    GlowThrottle throttle;
    FUZZ_CHECK(throttle.Grant(payload.appName, 1.0));
    FUZZ_CHECK(!throttle.Grant(payload.appName, 2.0));
    return 0;
}
