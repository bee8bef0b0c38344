/*
 * Reads JSON by scanning characters, without building a tree. Text is first narrowed to balanced
 * objects, then a key is looked up in one of them, and the raw value found is decoded in a
 * separate last step. The scans share one rule: a backslash takes the next character with it, so
 * an escaped quote never ends a string. Nothing is kept between calls.
 */
#include "web/json.h"

#include "web/text.h"

bool JsonFindString(const std::string& json, const std::string& key, std::string& out) {
    // Matches only when no blank stands around the colon and the value is a string; a number or
    // null after the key is not found.
    const std::string pattern = "\"" + key + "\":\"";
    const size_t at = json.find(pattern);
    if (at == std::string::npos) return false;
    std::string value;
    for (size_t i = at + pattern.size(); i < json.size(); ++i) {
        const char c = json[i];
        if (c == '\\') {
            // Escapes are copied undecoded, backslash included, so the result still has to go
            // through JsonUnescape.
            value += c;
            if (++i >= json.size()) return false;
            value += json[i];
            continue;
        }
        if (c == '"') {
            out = std::move(value);
            return true;
        }
        value += c;
    }
    return false;
}

std::wstring JsonUnescape(const std::string& raw) {
    std::string bytes;
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        // A lone backslash at the very end has nothing to escape and is kept as text.
        if (c != '\\' || i + 1 == raw.size()) {
            bytes += c;
            continue;
        }
        const char e = raw[++i];
        if (e == 'n') bytes += '\n';
        else if (e == 'r') bytes += '\r';
        else if (e == 't') bytes += '\t';
        else if (e == 'u') {
            if (i + 4 >= raw.size()) {
                // Fewer than four places: the backslash goes, the walk goes on with the "u".
                bytes += 'u';
                continue;
            }
            unsigned unit = 0;
            for (size_t k = 1; k <= 4; ++k) {
                const char h = raw[i + k];
                int d = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
                if (d < 0) break;
                unit = unit * 16 + unsigned(d);
            }
            bytes += WideToUtf8(std::wstring(1, wchar_t(unit)));
            i += 4;
        } else {
            bytes += e;
        }
    }
    return Utf8ToWideUntilNul(bytes);
}

// Braces inside strings do not count: in {"a":"}"} the first closing brace is skipped and the
// second brings depth back to 0. Text that ends before that gives an empty result.
std::string JsonObjectAt(const std::string& json, std::size_t start) {
    int depth = 0;
    bool inString = false;
    for (size_t i = start; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '{') ++depth;
        else if (c == '}' && --depth == 0) return json.substr(start, i - start + 1);
    }
    return {};
}

std::vector<std::string> JsonSplitObjects(const std::string& json) {
    std::vector<std::string> objects;
    int depth = 0;
    bool inString = false;
    size_t begin = std::string::npos;
    for (size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{') {
            // Only an outermost brace marks a start, so nested objects stay inside their parent:
            // [{"a":{}},{"b":1}] gives two entries.
            if (depth == 0) begin = i;
            ++depth;
        } else if (c == '}') {
            if (depth == 1 && begin != std::string::npos) {
                objects.push_back(json.substr(begin, i - begin + 1));
                depth = 0;
                begin = std::string::npos;
            } else {
                --depth;
            }
        }
    }
    return objects;
}
