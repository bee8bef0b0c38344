#pragma once
// Failures are values: a Result holds the value or an Err with its display text and cause.
#include <string>
#include <utility>
#include <variant>

namespace vm {

struct Err {
    std::string text;   // what the user or the log sees
    std::string cause{};  // the underlying call and system text, may be empty
    long code = 0;      // Win32 error, HRESULT or a module's own kind

    std::string full() const { return cause.empty() ? text : text + ": " + cause; }
};

template <class T, class E = Err>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T* operator->() { return &std::get<0>(v_); }
    const T* operator->() const { return &std::get<0>(v_); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    const E& error() const { return std::get<1>(v_); }
    E& error() { return std::get<1>(v_); }
    T value_or(T other) const { return ok() ? value() : std::move(other); }

private:
    std::variant<T, E> v_;
};

struct Ok {};

// Result without a value.
template <class E = Err>
class [[nodiscard]] BasicStatus {
public:
    BasicStatus() = default;
    BasicStatus(Ok) {}
    BasicStatus(E error) : error_(std::move(error)), failed_(true) {}
    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const E& error() const { return error_; }

private:
    E error_{};
    bool failed_ = false;
};

using Status = BasicStatus<Err>;

}  // namespace vm
