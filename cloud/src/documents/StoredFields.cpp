/*
 * Pulls a few string and boolean members out of a JSON object's text in one forward pass.
 * readStoredFields drives a Scanner whose whole state is the text and an offset that its calls
 * move forward, so they must come in the order of the grammar: key, colon, value, then comma or
 * closing brace. The scanner hands back views into the text; a string value goes to the JSON
 * parser only when its key was asked for. Broken structure ends in unreadable(), which throws.
 */
#include "StoredFields.h"

#include "DocumentStore.h"

#include <algorithm>

namespace tavelo::documents {
namespace {

[[noreturn]] void unreadable() {
    throw DocumentError("internal", "stored document is unreadable");
}

// Walks JSON text token by token, keeping nothing of what it passes.
class Scanner {
public:
    explicit Scanner(std::string_view text)
        : text_(text) {}

    char peek() {
        while (at_ < text_.size() && isSpace(text_[at_]))
            ++at_;
        // Running out of text throws here, so callers can use the result without a bounds check of
        // their own.
        if (at_ >= text_.size())
            unreadable();
        return text_[at_];
    }
    void expect(char c) {
        if (peek() != c)
            unreadable();
        ++at_;
    }
    // A string token, quotes included.
    std::string_view string() {
        expect('"');
        const std::size_t start = at_ - 1;
        for (;;) {
            const std::size_t end = text_.find_first_of("\"\\", at_);
            if (end == std::string_view::npos)
                unreadable();
            // A backslash takes the next character with it, so an escaped quote does not end the
            // token. In "a\"b" the search stops at offset 2, goes on from 4 and ends at the quote
            // at 5.
            at_ = end + (text_[end] == '\\' ? 2 : 1);
            if (text_[end] == '"')
                return text_.substr(start, at_ - start);
        }
    }
    // One value of any kind; the text of a scalar.
    std::string_view value() {
        const char c = peek();
        if (c == '"')
            return string();
        const std::size_t start = at_;
        if (c == '{' || c == '[') {
            int depth = 0;
            do {
                const char next = peek();
                // Strings are taken whole, so a brace inside one does not change the depth. For
                // {"a":[1]} the depth goes 1, 2, 1, 0.
                if (next == '"') {
                    string();
                    continue;
                }
                if (next == '{' || next == '[')
                    ++depth;
                else if (next == '}' || next == ']')
                    --depth;
                ++at_;
            } while (depth > 0);
            return {};
        }
        while (at_ < text_.size() && !isSpace(text_[at_]) && text_[at_] != ',' &&
               text_[at_] != '}' && text_[at_] != ']')
            ++at_;
        return text_.substr(start, at_ - start);
    }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace

nlohmann::ordered_json readStoredFields(std::string_view text,
                                        const std::vector<std::string>& names) {
    nlohmann::ordered_json found = nlohmann::ordered_json::object();
    Scanner scanner(text);
    scanner.expect('{');
    if (scanner.peek() == '}')
        return found;
    for (;;) {
        const std::string_view key = scanner.string();
        scanner.expect(':');
        const bool isString = scanner.peek() == '"';
        const std::string_view value = scanner.value();
        // A name spelt with escapes is not one of ours: left out, as a
        // decision on a missing owner or flag refuses.
        const std::string name(key.substr(1, key.size() - 2));
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            if (isString) {
                auto decoded = nlohmann::ordered_json::parse(value, nullptr, false);
                if (decoded.is_discarded())
                    unreadable();
                found[name] = std::move(decoded);
            } else if (value == "true" || value == "false") {
                found[name] = value == "true";
            } else {
                // A later value of another kind also removes an earlier one:
                // {"owner":"a","owner":5} yields no owner.
                found.erase(name);
            }
        }
        const char next = scanner.peek();
        scanner.expect(next);
        if (next == '}')
            return found;
        // After a comma the loop demands a key, so {"a":1,} is refused.
        if (next != ',')
            unreadable();
    }
}

} // namespace tavelo::documents
