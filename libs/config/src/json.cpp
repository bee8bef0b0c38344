// Strict JSON reading and the writer with its two layouts.
#include "config/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "base/text.h"

namespace vm::json {

std::string describe(std::string_view message, Position pos) {
    std::string out(message);
    if (pos.line != 0) {
        out += " at line ";
        out += std::to_string(pos.line);
        out += " column ";
        out += std::to_string(pos.column);
    }
    return out;
}

// ---- Value ----

Value Value::from_bool(bool b) {
    Value v;
    v.kind = Kind::Bool;
    v.boolean = b;
    return v;
}

// Numbers are held as their JSON text and not as a binary value, so the whole 64-bit range
// survives, including values a double could not hold exactly.
Value Value::from_int(int64_t n) {
    Value v;
    v.kind = Kind::Number;
    v.text = std::to_string(n);
    return v;
}

Value Value::from_uint(uint64_t n) {
    Value v;
    v.kind = Kind::Number;
    v.text = std::to_string(n);
    return v;
}

// The text decides later what kind of number this is: 5.0 becomes "5", which is_integer accepts,
// while 0.5 stays a fraction and -0.0 becomes "-0".
Value Value::from_double(double d) {
    Value v;
    v.kind = Kind::Number;
    if (!std::isfinite(d)) {
        // JSON has no such number: kept as a literal the writer refuses, never silently 0.
        v.text = "NaN";
        return v;
    }
    char buf[64];
    // Gives the shortest text that reads back as the same double, which fits easily in 64
    // characters, so the error code is not looked at.
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    v.text.assign(buf, r.ptr);
    return v;
}

Value Value::from_string(std::string s) {
    Value v;
    v.kind = Kind::String;
    v.text = std::move(s);
    return v;
}

Value Value::array(std::vector<Value> items) {
    Value v;
    v.kind = Kind::Array;
    v.items = std::move(items);
    return v;
}

Value Value::object(std::vector<Member> members) {
    Value v;
    v.kind = Kind::Object;
    v.members = std::move(members);
    return v;
}

// Judged by spelling alone: 48.0 and 4.8e1 are not integers although their value is whole. "-0" is
// excluded because an integer type would lose its sign.
bool Value::is_integer() const {
    if (kind != Kind::Number) return false;
    if (text.find_first_of(".eE") != std::string::npos) return false;
    return text != "-0";
}

// Empty when the number does not fit or when any character is left over, so a text set by hand
// such as "12x" is not read as 12.
std::optional<int64_t> Value::as_int64() const {
    if (!is_integer()) return std::nullopt;
    int64_t n = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    if (r.ec != std::errc{} || r.ptr != text.data() + text.size()) return std::nullopt;
    return n;
}

// Covers the upper half that as_int64 cannot, up to 18446744073709551615. A leading minus is
// refused before the conversion.
std::optional<uint64_t> Value::as_uint64() const {
    if (!is_integer() || text.empty() || text[0] == '-') return std::nullopt;
    uint64_t n = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    if (r.ec != std::errc{} || r.ptr != text.data() + text.size()) return std::nullopt;
    return n;
}

std::optional<double> Value::as_double() const {
    if (kind != Kind::Number) return std::nullopt;
    double d = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), d);
    if (r.ec == std::errc::result_out_of_range) return text[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    if (r.ec != std::errc{}) return std::nullopt;
    return d;
}

// Returns the first of repeated names, whereas order_members_by_name keeps the last. The pointer
// is valid only until the member list changes.
const Value* Value::find(std::string_view key) const {
    for (const Member& m : members)
        if (m.key == key) return &m.value;
    return nullptr;
}

Value* Value::find(std::string_view key) {
    for (Member& m : members)
        if (m.key == key) return &m.value;
    return nullptr;
}

// Turns the value into an object but does not look for an existing key, so adding a name twice
// gives two members. The returned reference lasts until the next add, which may move the members.
Value& Value::add(std::string key, Value v) {
    kind = Kind::Object;
    members.push_back(Member{std::move(key), {}, std::move(v)});
    return members.back().value;
}

// Turns the value into an array. As with add, the returned reference holds only until the next
// push.
Value& Value::push(Value v) {
    kind = Kind::Array;
    items.push_back(std::move(v));
    return items.back();
}

// Positions are ignored, but spelling and order count: 1 and 1.0 differ, and so do two objects
// with the same members in another order. Run order_members_by_name on both sides first when order
// should not matter.
bool Value::operator==(const Value& o) const {
    if (kind != o.kind) return false;
    switch (kind) {
    case Kind::Null: return true;
    case Kind::Bool: return boolean == o.boolean;
    case Kind::Number:
    case Kind::String: return text == o.text;
    case Kind::Array: return items == o.items;
    case Kind::Object:
        if (members.size() != o.members.size()) return false;
        for (size_t i = 0; i < members.size(); ++i)
            if (members[i].key != o.members[i].key || !(members[i].value == o.members[i].value)) return false;
        return true;
    }
    return false;
}

// ---- Reader ----

namespace {

// Recursive descent over one text. Each parse step either returns true with i_ just past what it
// read, or returns false with error_ set, and callers pass false straight up, so the first error
// is the one reported.
class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    Result<Value, ParseError> run() {
        skip_ws();
        Value v;
        if (!parse_value(v, 0)) return error_;
        // Only white space may follow the value, so a second value or a stray bracket is an error.
        skip_ws();
        if (i_ < s_.size()) {
            fail("trailing characters after the value");
            return error_;
        }
        return v;
    }

private:
    Position here() const {
        return Position{line_, static_cast<uint32_t>(i_ - line_start_ + 1)};
    }

    // Returns false so that a parse step can record the error and leave in one statement.
    bool fail(std::string message) { return fail_at(std::move(message), here()); }
    bool fail_at(std::string message, Position pos) {
        error_ = ParseError{std::move(message), pos};
        return false;
    }

    void skip_ws() {
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i_;
            } else if (c == '\n') {
                // The only place lines are counted. That is enough, because a raw line break
                // inside a string is refused as a control character.
                ++i_;
                ++line_;
                line_start_ = i_;
            } else {
                break;
            }
        }
    }

    // Checks just the word itself. For nullx it succeeds, and the caller then fails on the x,
    // where it expects a comma, a closing bracket or the end.
    bool literal(std::string_view word) {
        if (s_.substr(i_, word.size()) != word) return fail("invalid literal");
        i_ += word.size();
        return true;
    }

    // Needs a fresh Value, as objects and arrays append to what is there. The position is taken
    // before any branch moves i_. Depth is the number of containers already open; only objects and
    // arrays raise it.
    bool parse_value(Value& out, int depth) {
        if (i_ >= s_.size()) return fail("unexpected end of text, expected a value");
        out.pos = here();
        char c = s_[i_];
        switch (c) {
        case '{': return parse_object(out, depth + 1);
        case '[': return parse_array(out, depth + 1);
        case '"': out.kind = Kind::String; return parse_string(out.text);
        case 't': out.kind = Kind::Bool; out.boolean = true; return literal("true");
        case 'f': out.kind = Kind::Bool; out.boolean = false; return literal("false");
        case 'n': out.kind = Kind::Null; return literal("null");
        default:
            if (c == '-' || (c >= '0' && c <= '9')) return parse_number(out);
            return fail("unexpected character, expected a value");
        }
    }

    bool parse_object(Value& out, int depth) {
        // Bounds the recursion, so deeply nested text ends in an error and not in an exhausted
        // stack. The outermost container has depth 1, so exactly kMaxDepth levels are accepted.
        if (depth > kMaxDepth) return fail("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
        out.kind = Kind::Object;
        ++i_;
        skip_ws();
        if (i_ < s_.size() && s_[i_] == '}') {
            ++i_;
            return true;
        }
        for (;;) {
            skip_ws();
            if (i_ >= s_.size()) return fail("unexpected end of text, expected a key");
            // This also refuses a comma before the closing brace: after {"a":1, the loop comes
            // back here and finds } instead of a quote.
            if (s_[i_] != '"') return fail("expected a key in double quotes");
            Member m;
            m.pos = here();
            if (!parse_string(m.key)) return false;
            skip_ws();
            if (i_ >= s_.size() || s_[i_] != ':') return fail("expected `:` after the key");
            ++i_;
            skip_ws();
            if (!parse_value(m.value, depth)) return false;
            // Repeated keys are all kept, in text order. Each consumer decides: records refuse
            // them, icon overrides take the last.
            out.members.push_back(std::move(m));
            skip_ws();
            if (i_ >= s_.size()) return fail("unexpected end of text, expected `,` or `}`");
            if (s_[i_] == ',') {
                ++i_;
                continue;
            }
            if (s_[i_] == '}') {
                ++i_;
                return true;
            }
            return fail("expected `,` or `}`");
        }
    }

    bool parse_array(Value& out, int depth) {
        if (depth > kMaxDepth) return fail("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
        out.kind = Kind::Array;
        ++i_;
        skip_ws();
        if (i_ < s_.size() && s_[i_] == ']') {
            ++i_;
            return true;
        }
        for (;;) {
            skip_ws();
            Value item;
            // After a comma another value must follow, so [1,] fails here on the closing bracket.
            if (!parse_value(item, depth)) return false;
            out.items.push_back(std::move(item));
            skip_ws();
            if (i_ >= s_.size()) return fail("unexpected end of text, expected `,` or `]`");
            if (s_[i_] == ',') {
                ++i_;
                continue;
            }
            if (s_[i_] == ']') {
                ++i_;
                return true;
            }
            return fail("expected `,` or `]`");
        }
    }

    // Checks the JSON number grammar and keeps the exact text; size is checked later by the as_
    // functions. A leading + or a bare .5 never gets here, because parse_value starts a number
    // only on a minus or a digit.
    bool parse_number(Value& out) {
        size_t start = i_;
        auto digit = [&](size_t k) { return k < s_.size() && s_[k] >= '0' && s_[k] <= '9'; };
        if (s_[i_] == '-') ++i_;
        if (!digit(i_)) return fail("invalid number");
        // A zero must stand alone before the fraction or exponent: 0, 0.5 and -0 pass, 01 does
        // not.
        if (s_[i_] == '0') {
            ++i_;
            if (digit(i_)) return fail("invalid number: leading zero");
        } else {
            while (digit(i_)) ++i_;
        }
        if (i_ < s_.size() && s_[i_] == '.') {
            ++i_;
            if (!digit(i_)) return fail("invalid number: digit expected after `.`");
            while (digit(i_)) ++i_;
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            ++i_;
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
            if (!digit(i_)) return fail("invalid number: digit expected in the exponent");
            while (digit(i_)) ++i_;
        }
        out.kind = Kind::Number;
        out.text.assign(s_.substr(start, i_ - start));
        return true;
    }

    // Reads exactly four digits, each shifting the earlier ones up by four bits: 00e9 gives 0xE9.
    // i_ moves only on success, so an error points at the first digit.
    bool hex4(uint32_t& out) {
        if (i_ + 4 > s_.size()) return fail("invalid \\u escape");
        out = 0;
        for (int k = 0; k < 4; ++k) {
            char c = s_[i_ + k];
            out <<= 4;
            if (c >= '0' && c <= '9') out |= c - '0';
            else if (c >= 'a' && c <= 'f') out |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') out |= c - 'A' + 10;
            else return fail("invalid \\u escape");
        }
        i_ += 4;
        return true;
    }

    // Starts on the opening quote and ends past the closing one, for both keys and values. The
    // result is decoded UTF-8 without escapes.
    bool parse_string(std::string& out) {
        ++i_;  // opening quote
        out.clear();
        for (;;) {
            if (i_ >= s_.size()) return fail("unexpected end of text inside a string");
            // Unsigned, because with a signed char the bytes from 0x80 up would be negative and be
            // taken for control characters.
            unsigned char c = static_cast<unsigned char>(s_[i_]);
            if (c == '"') {
                ++i_;
                return true;
            }
            if (c < 0x20) return fail("control character inside a string");
            if (c == '\\') {
                // Remembers the backslash, so an error in an escape points at its start even after
                // i_ has moved on.
                Position at = here();
                ++i_;
                if (i_ >= s_.size()) return fail("unexpected end of text inside a string");
                char e = s_[i_++];
                switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    uint32_t cp = 0;
                    if (!hex4(cp)) return false;
                    // A low surrogate is only valid right after a high one, and that case is
                    // consumed below.
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return fail_at("unpaired surrogate in a \\u escape", at);
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        uint32_t low = 0;
                        if (s_.substr(i_, 2) != "\\u") return fail_at("unpaired surrogate in a \\u escape", at);
                        i_ += 2;
                        if (!hex4(low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF) return fail_at("unpaired surrogate in a \\u escape", at);
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    append_utf8(out, static_cast<char32_t>(cp));
                    break;
                }
                default: return fail_at("invalid escape in a string", at);
                }
                continue;
            }
            if (c < 0x80) {
                out += static_cast<char>(c);
                ++i_;
                continue;
            }
            // The lead byte gives the length: 0xC3 means two bytes, 0xE2 three, 0xF0 four. A stray
            // continuation byte gives 0. The length is compared with what is left before the slice
            // is checked and copied whole.
            size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
            if (len == 0 || i_ + len > s_.size() || !is_valid_utf8(s_.substr(i_, len)))
                return fail("invalid UTF-8 inside a string");
            out.append(s_.substr(i_, len));
            i_ += len;
        }
    }

    std::string_view s_;
    // The current byte offset; line_start_ is the offset just after the last line break, and
    // here() takes the difference as the column.
    size_t i_ = 0;
    uint32_t line_ = 1;
    size_t line_start_ = 0;
    // Meaningful only after a step has returned false.
    ParseError error_;
};

}  // namespace

// The result owns copies of all its text, so the input has to live only for the length of this
// call.
Result<Value, ParseError> parse(std::string_view text) { return Parser(text).run(); }

void order_members_by_name(Value& v) {
    // Children come first, because the early return below leaves small objects while arrays and
    // nested objects still need the same treatment.
    for (Value& item : v.items) order_members_by_name(item);
    for (Member& m : v.members) order_members_by_name(m.value);
    if (v.members.size() < 2) return;
    // Stable, so among equal names the last in the text stays last and wins.
    std::stable_sort(v.members.begin(), v.members.end(),
                     [](const Member& a, const Member& b) { return a.key < b.key; });
    std::vector<Member> kept;
    kept.reserve(v.members.size());
    for (size_t i = 0; i < v.members.size(); ++i) {
        // Skips a member whose right neighbour has the same name. With a:1, b:2, a:3 the sort
        // gives a:1, a:3, b:2, and a:3, b:2 remain. Only member i is moved from, so the
        // neighbour's key is still intact when compared.
        if (i + 1 < v.members.size() && v.members[i + 1].key == v.members[i].key) continue;
        kept.push_back(std::move(v.members[i]));
    }
    v.members = std::move(kept);
}

// ---- Writer ----

void Writer::fail(std::string message) {
    // The first message wins, as later ones are often just consequences. Writing goes on after a
    // failure and the caller learns of it from finish().
    if (error_.empty()) error_ = std::move(message);
}

// Depth is the number of open containers, at two spaces each. Items pass the size with their
// container still open, closing brackets the size after the pop, which lines a bracket up with the
// line that opened it.
void Writer::newline_indent(size_t depth) {
    if (layout_ != Layout::Pretty) return;
    out_ += '\n';
    out_.append(depth * 2, ' ');
}

// Must run once before every value. It writes the comma and indent inside arrays; inside objects
// key() has already done so, and here the pending key is just marked as used.
void Writer::before_value() {
    if (stack_.empty()) {
        if (done_) fail("more than one top-level value");
        return;
    }
    Level& top = stack_.back();
    if (top.object) {
        if (!top.awaiting_value) fail("object value without a key");
        top.awaiting_value = false;
        return;
    }
    if (top.has_items) out_ += ',';
    newline_indent(stack_.size());
    top.has_items = true;
}

// A key is valid only directly in an object and not while the previous key still waits for its
// value. A misplaced key writes nothing.
void Writer::key(std::string_view k) {
    if (stack_.empty() || !stack_.back().object || stack_.back().awaiting_value) {
        fail("key outside an object");
        return;
    }
    Level& top = stack_.back();
    if (top.has_items) out_ += ',';
    newline_indent(stack_.size());
    top.has_items = true;
    write_escaped(k);
    out_ += layout_ == Layout::Pretty ? ": " : ":";
    top.awaiting_value = true;
}

void Writer::begin_object() {
    before_value();
    out_ += '{';
    // Pushed only after before_value, which must see the surrounding container and not the new
    // one.
    stack_.push_back(Level{true, false, false});
}

void Writer::begin_array() {
    before_value();
    out_ += '[';
    stack_.push_back(Level{false, false, false});
}

void Writer::end_object() {
    // A key still waiting for its value also counts as unbalanced, since the text would end in a
    // bare colon.
    if (stack_.empty() || !stack_.back().object || stack_.back().awaiting_value) {
        fail("unbalanced end of object");
        return;
    }
    bool had_items = stack_.back().has_items;
    stack_.pop_back();
    // Only for containers with content, so an empty one stays {} in the pretty layout too. The
    // flag is read before the pop, which discards it.
    if (had_items) newline_indent(stack_.size());
    out_ += '}';
    // Closing the outermost container completes the text: from here before_value refuses another
    // value, and finish() requires this flag.
    if (stack_.empty()) done_ = true;
}

void Writer::end_array() {
    if (stack_.empty() || stack_.back().object) {
        fail("unbalanced end of array");
        return;
    }
    bool had_items = stack_.back().has_items;
    stack_.pop_back();
    if (had_items) newline_indent(stack_.size());
    out_ += ']';
    if (stack_.empty()) done_ = true;
}

void Writer::null() {
    before_value();
    out_ += "null";
    // A scalar with nothing open is a complete document by itself.
    if (stack_.empty()) done_ = true;
}

void Writer::boolean(bool b) {
    before_value();
    out_ += b ? "true" : "false";
    if (stack_.empty()) done_ = true;
}

void Writer::integer(int64_t n) {
    before_value();
    out_ += std::to_string(n);
    if (stack_.empty()) done_ = true;
}

void Writer::unsigned_integer(uint64_t n) {
    before_value();
    out_ += std::to_string(n);
    if (stack_.empty()) done_ = true;
}

void Writer::number(double d) {
    before_value();
    if (!std::isfinite(d)) {
        // JSON cannot express infinity or NaN. The 0 only keeps the text well formed; the recorded
        // error stops finish() from handing it out.
        fail("number is not finite");
        out_ += '0';
    } else {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, d);
        out_.append(buf, r.ptr);
    }
    if (stack_.empty()) done_ = true;
}

void Writer::string(std::string_view s) {
    before_value();
    write_escaped(s);
    if (stack_.empty()) done_ = true;
}

void Writer::write_escaped(std::string_view s) {
    // Recorded but not repaired: the bytes are still appended, and finish() then returns the error
    // instead of the text.
    if (!is_valid_utf8(s)) fail("text is not valid UTF-8");
    static const char kHex[] = "0123456789abcdef";
    out_ += '"';
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\b': out_ += "\\b"; break;
        case '\t': out_ += "\\t"; break;
        case '\n': out_ += "\\n"; break;
        case '\f': out_ += "\\f"; break;
        case '\r': out_ += "\\r"; break;
        default:
            if (c < 0x20) {
                out_ += "\\u00";
                out_ += kHex[c >> 4];
                out_ += kHex[c & 15];
            } else {
                out_ += ch;
            }
        }
    }
    out_ += '"';
}

void Writer::value(const Value& v) {
    switch (v.kind) {
    case Kind::Null: null(); break;
    case Kind::Bool: boolean(v.boolean); break;
    // Parsing the literal again catches a text such as NaN or 01. The extra search for white space
    // is needed because parse skips it around a value, so " 5 " would otherwise pass.
    case Kind::Number:
        // A literal from the reader or a from_* factory is already valid JSON; anything else
        // set by hand is checked so the output stays readable.
        if (auto lit = parse(v.text); !lit.ok() || lit->kind != Kind::Number ||
                                      v.text.find_first_of(" \t\r\n") != std::string::npos) {
            // Still called for a bad literal, so that commas and the waiting key stay in step for
            // the values after it.
            before_value();
            fail("invalid number literal");
            out_ += '0';
            if (stack_.empty()) done_ = true;
        } else {
            before_value();
            out_ += v.text;
            if (stack_.empty()) done_ = true;
        }
        break;
    case Kind::String: string(v.text); break;
    case Kind::Array:
        begin_array();
        for (const Value& item : v.items) value(item);
        end_array();
        break;
    case Kind::Object:
        begin_object();
        // Members go out in stored order, repeated names included; order_members_by_name has to
        // run beforehand if a fixed order is wanted.
        for (const Member& m : v.members) {
            key(m.key);
            value(m.value);
        }
        end_object();
        break;
    }
}

// Call once, at the end: the text is moved out of the writer. An unclosed container or an empty
// document is only noticed here, and any recorded error takes the place of the text.
Result<std::string> Writer::finish() {
    if (error_.empty() && !stack_.empty()) fail("unclosed object or array");
    if (error_.empty() && !done_) fail("nothing was written");
    if (!error_.empty()) return Err{"could not write JSON", error_};
    return std::move(out_);
}

Result<std::string> write(const Value& v, Layout layout) {
    Writer w(layout);
    w.value(v);
    return w.finish();
}

}  // namespace vm::json
