// The Windows Runtime paths (connection profiles, asynchronous operations) over fakes: Wine
// registers none of these classes, so the real objects never answer here.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "network_profile.h"
#include "winrt_abi.h"

namespace vm {

// The completion handler's ABI as an operation sees it. Not file-local: the compiler would take
// this file's classes for the only ones that can implement it.
struct CompletedHandlerAbi : IUnknown {
    // Must stay the first method declared here: it is called through the vtable slot right after
    // IUnknown's three.
    virtual HRESULT STDMETHODCALLTYPE Invoke(IInspectable* operation, int status) = 0;
};

namespace {

// IUnknown and IInspectable of a fake that lives on the test's stack.
template <class I>
class Fake : public I {
public:
    // Looks in three steps: what query offers, then the object itself as IUnknown or IInspectable,
    // else E_NOINTERFACE with a null out. No reference is added, because the counts of a stack
    // object mean nothing.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (void* other = query(iid)) {
            *out = other;
            return S_OK;
        }
        if (iid == IID_IUnknown || iid == __uuidof(IInspectable)) {
            *out = static_cast<I*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts that never reach zero: the test's scope owns the fake, so references neither
    // keep it alive nor delete it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetIids(ULONG*, IID**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel*) override { return E_NOTIMPL; }

protected:
    // Override to offer a further interface. The pointer must already be cast to that interface,
    // because void* drops the type and the caller uses the address as it stands.
    virtual void* query(REFIID) { return nullptr; }
};

struct FakeBars final : Fake<winrt::IReferenceUInt8> {
    HRESULT result = S_OK;
    BYTE bars = 0;
    // The value is written even when result is a failure, so a caller that skips checking the
    // HRESULT picks up a believable number.
    HRESULT STDMETHODCALLTYPE get_Value(BYTE* value) override {
        *value = bars;
        return result;
    }
};

struct FakeProfile2 final : Fake<winrt::IConnectionProfile2> {
    HRESULT wlan_result = S_OK;
    boolean wlan = 0;
    HRESULT bars_result = S_OK;
    // Not owned. When null, GetSignalBars can still succeed, which the caller has to tell apart
    // from a failed call.
    winrt::IReferenceUInt8* bars = nullptr;
    HRESULT STDMETHODCALLTYPE get_IsWwanConnectionProfile(boolean*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsWlanConnectionProfile(boolean* value) override {
        *value = wlan;
        return wlan_result;
    }
    HRESULT STDMETHODCALLTYPE get_WwanConnectionProfileDetails(IInspectable**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_WlanConnectionProfileDetails(IInspectable**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ServiceProviderGuid(IInspectable**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSignalBars(winrt::IReferenceUInt8** value) override {
        *value = bars;
        return bars_result;
    }
};

struct FakeProfile final : Fake<winrt::IConnectionProfile> {
    HRESULT level_result = S_OK;
    int level = 3;  // InternetAccess
    // Not owned. When null, asking this profile for IConnectionProfile2 ends in E_NOINTERFACE.
    FakeProfile2* second = nullptr;
    HRESULT STDMETHODCALLTYPE get_ProfileName(HSTRING*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetNetworkConnectivityLevel(int* value) override {
        *value = level;
        return level_result;
    }

protected:
    // The second interface lives in a separate object, so this hands out that object's pointer,
    // not one to this profile.
    void* query(REFIID iid) override {
        return second && iid == winrt::IID_IConnectionProfile2 ? static_cast<winrt::IConnectionProfile2*>(second)
                                                                : nullptr;
    }
};

struct FakeStatics final : Fake<winrt::INetworkInformationStatics> {
    HRESULT result = S_OK;
    winrt::IConnectionProfile* profile = nullptr;
    HRESULT STDMETHODCALLTYPE GetConnectionProfiles(IInspectable**) override { return E_NOTIMPL; }
    // Success with a null profile means there is no internet connection, a different path from a
    // failing call.
    HRESULT STDMETHODCALLTYPE GetInternetConnectionProfile(winrt::IConnectionProfile** value) override {
        *value = profile;
        return result;
    }
    HRESULT STDMETHODCALLTYPE GetLanIdentifiers(IInspectable**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetHostNames(IInspectable**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetProxyConfigurationAsync(IInspectable*, IInspectable**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSortedEndpointPairs(IInspectable*, int, IInspectable**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_NetworkStatusChanged(IUnknown*, winrt::EventToken*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_NetworkStatusChanged(winrt::EventToken) override { return E_NOTIMPL; }
};

// Builds a chain of fakes for a row, from statics to profile to second interface to bars, and lets
// a row break it at one link. The kind is 0 for no connection, 1 for a connection not known to be
// Wi-Fi and 2 for Wi-Fi.
TEST(NetworkProfile, KindAndLevelFromTheInternetProfile) {
    enum class Profile { Fails, None, Present };
    struct Case {
        const char* name;
        Profile profile;
        HRESULT level_result;
        int level;
        bool has_second;
        HRESULT wlan_result;
        bool wlan;
        HRESULT bars_result;
        std::optional<HRESULT> bar_value;  // none: no value behind the reference
        BYTE bars;
        // want_level counts only when kind is 2; the other rows hold 0 there as filler.
        uint8_t kind, want_level;
    };
    // With readable bars, 0, 3 and 5 give levels 1, 3 and 4, which fits a clamp to 1 through 4.
    // Bars that cannot be read give 4; those rows carry the value 1, so using it by mistake would
    // show.
    const Case cases[] = {
        {"profile call fails", Profile::Fails, S_OK, 3, true, S_OK, true, S_OK, S_OK, 3, 0, 0},
        {"no internet profile", Profile::None, S_OK, 3, true, S_OK, true, S_OK, S_OK, 3, 0, 0},
        {"level unreadable", Profile::Present, E_FAIL, 3, true, S_OK, true, S_OK, S_OK, 3, 0, 0},
        {"level none", Profile::Present, S_OK, 0, true, S_OK, true, S_OK, S_OK, 3, 0, 0},
        {"wired", Profile::Present, S_OK, 3, true, S_OK, false, S_OK, S_OK, 3, 1, 0},
        {"local access only", Profile::Present, S_OK, 1, true, S_OK, false, S_OK, S_OK, 3, 1, 0},
        {"kind unknown", Profile::Present, S_OK, 3, false, S_OK, true, S_OK, S_OK, 3, 1, 0},
        {"wlan flag unreadable", Profile::Present, S_OK, 3, true, E_FAIL, true, S_OK, S_OK, 3, 1, 0},
        {"wifi 3 bars", Profile::Present, S_OK, 3, true, S_OK, true, S_OK, S_OK, 3, 2, 3},
        {"wifi 0 bars", Profile::Present, S_OK, 3, true, S_OK, true, S_OK, S_OK, 0, 2, 1},
        {"wifi 5 bars", Profile::Present, S_OK, 3, true, S_OK, true, S_OK, S_OK, 5, 2, 4},
        {"wifi bars call fails", Profile::Present, S_OK, 3, true, S_OK, true, E_FAIL, S_OK, 1, 2, 4},
        {"wifi without bars", Profile::Present, S_OK, 3, true, S_OK, true, S_OK, std::nullopt, 1, 2, 4},
        {"wifi bars unreadable", Profile::Present, S_OK, 3, true, S_OK, true, S_OK, E_FAIL, 1, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBars bars;
        bars.result = c.bar_value.value_or(S_OK);
        bars.bars = c.bars;
        FakeProfile2 second;
        second.wlan_result = c.wlan_result;
        second.wlan = c.wlan;
        second.bars_result = c.bars_result;
        second.bars = c.bar_value ? &bars : nullptr;
        FakeProfile profile;
        profile.level_result = c.level_result;
        profile.level = c.level;
        profile.second = c.has_second ? &second : nullptr;
        FakeStatics statics;
        statics.result = c.profile == Profile::Fails ? E_FAIL : S_OK;
        statics.profile = c.profile == Profile::Present ? &profile : nullptr;

        const NetworkState s = network_state_from(statics);
        EXPECT_EQ(s.kind, c.kind);
        if (c.kind == 2) {
            EXPECT_EQ(s.level, c.want_level);
        }
    }
}

// An operation of an enum result that completes on another thread once a handler is installed,
// or that has completed before anyone waits.
class FakeOperation final : public Fake<winrt::IAsyncOperation> {
public:
    // Fake takes one interface, so the status side is an object of its own that reads the
    // operation through owner.
    struct Info final : Fake<winrt::IAsyncInfo> {
        FakeOperation* owner = nullptr;
        HRESULT STDMETHODCALLTYPE get_Id(UINT32*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE get_Status(int* status) override {
            *status = owner->status;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE Cancel() override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE Close() override { return E_NOTIMPL; }
    };

    // Atomic because the completing thread sets it while the waiting thread may read it through
    // get_Status.
    std::atomic<int> status{0};  // Started
    int result = 0;
    HRESULT results_hr = S_OK;
    int handlers = 0;
    // The interface a handler must answer to. If it does not, put_Completed returns E_NOINTERFACE,
    // starts no thread and leaves status as it was.
    GUID handler_iid{};

    FakeOperation() { info_.owner = this; }
    // Destroying a joinable std::thread calls std::terminate, and the thread uses this object, so
    // it is joined first. Operations that got no handler have no thread to join.
    ~FakeOperation() {
        if (completer_.joinable()) completer_.join();
    }

    // Supports one handler per operation: assigning over a thread that is still joinable would
    // terminate the program. The call returns without waiting, and the completion arrives from the
    // new thread.
    HRESULT STDMETHODCALLTYPE put_Completed(IUnknown* handler) override {
        ++handlers;
        CompletedHandlerAbi* typed = nullptr;
        // The reference obtained here is kept by the thread and given back after Invoke, so the
        // handler stays alive even if the waiter drops its own reference first.
        if (FAILED(handler->QueryInterface(handler_iid, reinterpret_cast<void**>(&typed))) || !typed)
            return E_NOINTERFACE;
        completer_ = std::thread([this, typed] {
            // Set before Invoke, since a woken waiter may ask for the status at once.
            status = 1;  // Completed
            typed->Invoke(this, 1);
            typed->Release();
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Completed(IUnknown**) override { return E_NOTIMPL; }
    // out must point to an int, which stands in for the enum result; it is left untouched on
    // failure.
    HRESULT STDMETHODCALLTYPE GetResults(void* out) override {
        if (FAILED(results_hr)) return results_hr;
        *static_cast<int*>(out) = result;
        return S_OK;
    }

protected:
    void* query(REFIID iid) override {
        return iid == winrt::IID_IAsyncInfo ? static_cast<winrt::IAsyncInfo*>(&info_) : nullptr;
    }

private:
    Info info_;
    std::thread completer_;
};

// Covers three starting points: still running, already complete and already failed. state begins
// at -1, which none of these operations returns, so a result that was never stored is noticed.
TEST(AsyncWait, WaitsForCompletionThenTakesTheResult) {
    FakeOperation running;
    // Must match the IID given to wait_for_async, as put_Completed asks the handler for it.
    running.handler_iid = winrt::IID_StartupTaskStateCompleted;
    running.result = 2;
    int state = -1;
    Status done = winrt::wait_for_async(&running, winrt::IID_StartupTaskStateCompleted, &state);
    ASSERT_TRUE(done.ok()) << done.error().full();
    EXPECT_EQ(state, 2);
    EXPECT_EQ(running.handlers, 1);

    // Already complete: no handler, the result at once; a failing result is returned.
    FakeOperation finished;
    finished.status = 1;
    finished.result = 4;
    state = -1;
    ASSERT_TRUE(winrt::wait_for_async(&finished, winrt::IID_StartupTaskStateCompleted, &state).ok());
    EXPECT_EQ(state, 4);
    EXPECT_EQ(finished.handlers, 0);

    FakeOperation failing;
    failing.status = 3;  // Error
    failing.results_hr = E_ACCESSDENIED;
    Status failed = winrt::wait_for_async(&failing, winrt::IID_StartupTaskStateCompleted, &state);
    ASSERT_FALSE(failed.ok());
    // Among the fake's calls only GetResults can return E_ACCESSDENIED, as get_ErrorCode gives
    // E_NOTIMPL, so the error must have come from taking the result.
    EXPECT_EQ(failed.error().code, static_cast<long>(E_ACCESSDENIED));
}

}  // namespace
}  // namespace vm
