// config.json on disk: reading, the atomic replace through a temporary sibling, and the
// lock on config.lock that serialises every read-modify-write between the dock, the side
// dock and the settings program. Plain Win32 file calls; nothing here is optional.
#include <atomic>

#include "base/text.h"
#include "base/win.h"
#include "config/config.h"

namespace vm {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Taken by every save that gets past the folder step; the pid keeps processes apart.
std::atomic<uint64_t> g_temp_counter{0};

std::string call_text(std::string_view call, const std::wstring& file, DWORD code) {
    return std::string(call) + " `" + wide_to_utf8(file) + "`: " + system_message(code);
}

ConfigError io_error(const std::wstring& config_path, std::string_view call, const std::wstring& file, DWORD code) {
    return ConfigError::io(config_path, call_text(call, file, code), static_cast<long>(code));
}

bool is_missing(DWORD code) {
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_DRIVE ||
           code == ERROR_BAD_NETPATH || code == ERROR_BAD_NET_NAME;
}

bool is_directory(const std::wstring& path) {
    DWORD attrs = GetFileAttributesW(path.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates the folder and every missing folder above it; an existing folder is fine.
DWORD create_folders(const std::wstring& dir) {
    if (dir.empty() || is_directory(dir)) return ERROR_SUCCESS;
    std::wstring parent = config_dir(dir);
    if (!parent.empty() && parent != dir) {
        if (DWORD e = create_folders(parent)) return e;
    }
    if (CreateDirectoryW(dir.c_str(), nullptr)) return ERROR_SUCCESS;
    DWORD e = GetLastError();
    // Another program may have made it meanwhile.
    if (e == ERROR_ALREADY_EXISTS && is_directory(dir)) return ERROR_SUCCESS;
    return e;
}

ConfigStatus make_folder_of(const std::wstring& path) {
    std::wstring dir = config_dir(path);
    if (DWORD e = create_folders(dir)) return io_error(path, "CreateDirectoryW", dir, e);
    return Ok{};
}

DWORD write_all(HANDLE file, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) return GetLastError();
        done += written;
    }
    return ERROR_SUCCESS;
}

// A reader may hold config.json open for an instant; under Wine any open handle blocks the
// rename, on Windows a handle without delete sharing does. Give such a reader a moment.
DWORD replace_file(const std::wstring& from, const std::wstring& to) {
    DWORD e = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (attempt) Sleep(20);
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return ERROR_SUCCESS;
        e = GetLastError();
        if (e != ERROR_ACCESS_DENIED && e != ERROR_SHARING_VIOLATION) break;
    }
    return e;
}

}  // namespace

// ---- ConfigError ----

ConfigError ConfigError::io(std::wstring path, std::string source, long code) {
    return ConfigError{Kind::Io, std::move(path), std::move(source), code};
}

ConfigError ConfigError::parse(std::wstring path, std::string source) {
    return ConfigError{Kind::Parse, std::move(path), std::move(source), 0};
}

ConfigError ConfigError::serialize(std::string source) {
    return ConfigError{Kind::Serialize, {}, std::move(source), 0};
}

std::string ConfigError::text() const {
    switch (kind) {
    case Kind::Io: return "could not access `" + wide_to_utf8(path) + "`";
    case Kind::Parse: return "`" + wide_to_utf8(path) + "` is not a valid configuration";
    case Kind::Serialize: return "could not serialize configuration";
    }
    return {};
}

std::string ConfigError::full() const { return source.empty() ? text() : text() + ": " + source; }

// ---- paths ----

std::wstring config_path() { return config_path_under(get_env(L"APPDATA").value_or(std::wstring())); }

// ---- load and save ----

Result<std::optional<Config>, ConfigError> load_config(const std::wstring& path) {
    std::string bytes;
    {
        // Every share flag, and closed at once, so a writer's rename is never held up for long.
        UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            DWORD e = GetLastError();
            if (is_missing(e)) return std::optional<Config>{};
            return io_error(path, "CreateFileW", path, e);
        }
        char buf[16384];
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(file.get(), buf, sizeof buf, &got, nullptr)) return io_error(path, "ReadFile", path, GetLastError());
            if (got == 0) break;
            bytes.append(buf, got);
        }
    }
    if (!is_valid_utf8(bytes))
        return ConfigError::io(path, "stream did not contain valid UTF-8", ERROR_INVALID_DATA);
    auto parsed = parse_config(bytes);
    if (!parsed.ok()) return ConfigError::parse(path, parsed.error().text());
    return std::optional<Config>(normalize_config(std::move(parsed.value())));
}

ConfigStatus save_config(const std::wstring& path, const Config& config) {
    if (auto made = make_folder_of(path); !made.ok()) return made.error();

    uint64_t counter = g_temp_counter.fetch_add(1);
    std::wstring temp = config_temp_path(path, GetCurrentProcessId(), counter);

    auto text = config_to_json(config);
    if (!text.ok()) return ConfigError::serialize(text.error().full());

    {
        UniqueHandle file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                      nullptr));
        if (!file) return io_error(path, "CreateFileW", temp, GetLastError());
        if (DWORD e = write_all(file.get(), text.value())) return io_error(path, "WriteFile", temp, e);
        // On disk before the rename, so a power loss cannot leave an empty config.json.
        if (!FlushFileBuffers(file.get())) return io_error(path, "FlushFileBuffers", temp, GetLastError());
    }

    if (DWORD e = replace_file(temp, path)) {
        DeleteFileW(temp.c_str());
        return io_error(path, "MoveFileExW", temp, e);
    }
    return Ok{};
}

// ---- lock ----

ConfigLock::~ConfigLock() { release(); }

ConfigLock::ConfigLock(ConfigLock&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}

ConfigLock& ConfigLock::operator=(ConfigLock&& o) noexcept {
    if (this != &o) {
        release();
        handle_ = std::exchange(o.handle_, nullptr);
    }
    return *this;
}

// Closing the handle releases the lock.
void ConfigLock::release() {
    if (handle_) CloseHandle(static_cast<HANDLE>(std::exchange(handle_, nullptr)));
}

Result<ConfigLock, ConfigError> lock_config_at(const std::wstring& path) {
    if (auto made = make_folder_of(path); !made.ok()) return made.error();
    std::wstring lock_path = config_lock_path(path);
    UniqueHandle file(CreateFileW(lock_path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return io_error(path, "CreateFileW", lock_path, GetLastError());

    UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) return io_error(path, "CreateEventW", lock_path, GetLastError());
    OVERLAPPED ov{};
    ov.hEvent = event.get();
    // Exclusive over the whole range and waiting: no time-out, the holder always finishes.
    if (!LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &ov)) {
        DWORD e = GetLastError();
        if (e != ERROR_IO_PENDING) return io_error(path, "LockFileEx", lock_path, e);
        DWORD ignored = 0;
        if (!GetOverlappedResult(file.get(), &ov, &ignored, TRUE))
            return io_error(path, "LockFileEx", lock_path, GetLastError());
    }
    return ConfigLock(file.release());
}

Result<Config, ConfigError> update_config_at(const std::wstring& path, const ConfigChange& change) {
    auto lock = lock_config_at(path);
    if (!lock.ok()) return lock.error();
    auto loaded = load_config(path);
    if (!loaded.ok()) return loaded.error();
    Config config = loaded.value() ? std::move(*loaded.value()) : Config::defaults();
    if (change) change(config);
    config = normalize_config(std::move(config));
    if (auto saved = save_config(path, config); !saved.ok()) return saved.error();
    return config;
}

Result<Config, ConfigError> update_config(const ConfigChange& change) { return update_config_at(config_path(), change); }

}  // namespace vm
