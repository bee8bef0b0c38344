/*
 * Runs each read-modify-write of the configuration file while holding an exclusive lock on a
 * neighbouring file. Both public functions pass a body to under_lock, which creates the directory,
 * takes the lock and hands over the path. The body loads, decides and saves before the lock is
 * released, so cooperating processes can't interleave their updates. Failures at any step come
 * back as a ConfigFailure.
 */
#include "config_lock.h"

#include <windows.h>

#include <filesystem>

#include "base/text.h"

namespace vm {

namespace {

ConfigFailure io_failure(const std::filesystem::path& path) {
    return {"could not access `" + wide_to_utf8(path.wstring()) + "`"};
}

// Holds config.lock exclusively until destroyed.
class ConfigLock {
public:
    static std::optional<ConfigLock> take(const std::filesystem::path& config) {
        std::filesystem::path lock_path = config;
        lock_path.replace_extension("lock");
        // Full sharing lets other holders open the file too, so contention is settled by
        // LockFileEx, which waits its turn because no fail-immediately flag is passed.
        HANDLE h = CreateFileW(lock_path.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return std::nullopt;
        OVERLAPPED ov{};
        ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        BOOL ok = LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &ov);
        if (!ok && GetLastError() == ERROR_IO_PENDING) {
            DWORD n = 0;
            ok = GetOverlappedResult(h, &ov, &n, TRUE);
        }
        if (ov.hEvent) CloseHandle(ov.hEvent);
        if (!ok) {
            CloseHandle(h);
            return std::nullopt;
        }
        ConfigLock lock;
        lock.handle_ = h;
        return lock;
    }
    // Emptying the source leaves one owner, so the handle is closed once; closing it also releases
    // the lock.
    ConfigLock(ConfigLock&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}
    ~ConfigLock() {
        if (handle_) CloseHandle(handle_);
    }

private:
    ConfigLock() = default;
    HANDLE handle_ = nullptr;
};

template <class F>
auto under_lock(F&& body) -> decltype(body(std::filesystem::path{})) {
    std::filesystem::path path = config_path();
    std::error_code ec;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) return io_failure(path);
    }
    auto lock = ConfigLock::take(path);
    if (!lock) return io_failure(path);
    // The lock outlives this call and is released after the result is built. A body must not enter
    // under_lock again: its second handle would wait for this one forever.
    return body(path);
}

}  // namespace

BasicStatus<ConfigFailure> locked_config_update(const std::function<void(Config&)>& change) {
    return under_lock([&](const std::filesystem::path& path) -> BasicStatus<ConfigFailure> {
        auto loaded = load_config(path);
        // Returning before change runs keeps an unreadable configuration from being overwritten
        // with defaults, which are used just when load_config reports no file.
        if (!loaded.ok()) return ConfigFailure{loaded.error().display()};
        Config record = loaded.value() ? std::move(*loaded.value()) : Config::defaults();
        change(record);
        normalize_config(record);
        auto saved = save_config(path, record);
        if (!saved.ok()) return ConfigFailure{saved.error().display()};
        return Ok{};
    });
}

Result<Config, ConfigFailure> write_first_config(const Config& record) {
    return under_lock([&](const std::filesystem::path& path) -> Result<Config, ConfigFailure> {
        auto loaded = load_config(path);
        if (!loaded.ok()) return ConfigFailure{loaded.error().display()};
        // An existing configuration wins over record. If two processes start together, the second
        // receives what the first one saved.
        if (loaded.value()) return std::move(*loaded.value());
        auto saved = save_config(path, record);
        if (!saved.ok()) return ConfigFailure{saved.error().display()};
        return record;
    });
}

}  // namespace vm
