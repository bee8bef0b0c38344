#pragma once
// The one JSON reader and writer of Velmoran (configuration file, settings commands, banners
// backup, island helpers). The reader is strict: UTF-8 only, RFC 8259 grammar, no trailing
// commas, no comments, a nesting limit, and every value remembers where it stood so callers
// can report line and column. It keeps repeated object keys in order; whether a repeat is an
// error is the caller's rule. Numbers keep their literal text, so "48" and "48.0" stay apart.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vm::json {

// Deeper nesting is refused, skipped values included, so a hostile file cannot exhaust the stack.
inline constexpr int kMaxDepth = 128;

struct Position {
    uint32_t line = 0;    // 1-based; 0 for values built in code
    uint32_t column = 0;  // 1-based, counted in bytes
};

// "message at line L column C" (just the message when the position is unknown).
std::string describe(std::string_view message, Position pos);

struct ParseError {
    std::string message;
    Position pos;
    std::string text() const { return describe(message, pos); }
};

enum class Kind { Null, Bool, Number, String, Array, Object };

struct Member;

class Value {
public:
    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text;             // a string's contents, or a number's literal as written
    std::vector<Value> items;     // Array
    std::vector<Member> members;  // Object, in text order, repeats kept
    Position pos;                 // where the value starts

    Value() = default;
    static Value null();
    static Value from_bool(bool b);
    static Value from_int(int64_t n);
    static Value from_uint(uint64_t n);
    static Value from_double(double d);  // shortest text that reads back the same
    static Value from_string(std::string s);
    // No default arguments: Member is still incomplete here, and clang (rightly) refuses to
    // build a vector of it in a declaration.
    static Value array();
    static Value array(std::vector<Value> items);
    static Value object();
    static Value object(std::vector<Member> members);

    bool is_null() const { return kind == Kind::Null; }
    bool is_bool() const { return kind == Kind::Bool; }
    bool is_number() const { return kind == Kind::Number; }
    bool is_string() const { return kind == Kind::String; }
    bool is_array() const { return kind == Kind::Array; }
    bool is_object() const { return kind == Kind::Object; }

    // A number written without fraction or exponent. "-0" counts as none of these.
    bool is_integer() const;
    std::optional<int64_t> as_int64() const;
    std::optional<uint64_t> as_uint64() const;
    // Any number, as the nearest double.
    std::optional<double> as_double() const;

    // First member with that key, or null.
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    // Appends a member (no check for repeats).
    Value& add(std::string key, Value v);
    Value& push(Value v);

    bool operator==(const Value& o) const;  // by content, positions ignored
};

struct Member {
    std::string key;
    Position pos;  // where the key starts
    Value value;
};

inline Value Value::null() { return {}; }
inline Value Value::array() { return array(std::vector<Value>{}); }
inline Value Value::object() { return object(std::vector<Member>{}); }

// Parses one JSON value; only whitespace may surround it.
Result<Value, ParseError> parse(std::string_view text);

// Leaves every object (nested ones too) holding each name once, the last one kept, in
// ascending byte order of the names: the form a name-keyed map gives, as the settings
// program's command channel hands a request's arguments to its commands.
void order_members_by_name(Value& v);

enum class Layout {
    Pretty,   // two-space indentation, one entry per line, "[]"/"{}" when empty, no final newline
    Compact,  // no whitespace outside strings
};

// Streaming writer. Only '"', '\' and control characters below 0x20 are escaped (short forms
// where JSON has one, else \u00xx in lower case); everything else is copied as UTF-8.
// A text that is not valid UTF-8 or a non-finite number makes finish() fail, so no one ever
// writes a file that every later reader would refuse.
class Writer {
public:
    explicit Writer(Layout layout = Layout::Pretty) : layout_(layout) {}

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    void key(std::string_view k);  // inside an object, before each value

    void null();
    void boolean(bool b);
    void integer(int64_t n);
    void unsigned_integer(uint64_t n);
    void number(double d);
    void string(std::string_view s);
    void value(const Value& v);

    // The text, or the first error met while writing (also when containers are left open).
    Result<std::string> finish();

private:
    struct Level {
        bool object = false;
        bool has_items = false;
        bool awaiting_value = false;  // a key was written
    };
    void before_value();
    void newline_indent(size_t depth);
    void fail(std::string message);
    void write_escaped(std::string_view s);

    Layout layout_;
    std::string out_;
    std::vector<Level> stack_;
    std::string error_;
    bool done_ = false;  // a top-level value was written
};

Result<std::string> write(const Value& v, Layout layout = Layout::Pretty);

}  // namespace vm::json
