/*
 * Matches exclude patterns by recursive backtracking over characters, not bytes. The constructor
 * strips the slashes at the ends of the pattern and records what they meant; Matches then picks
 * the whole path or just the last name and passes it to Match, which must consume pattern and text
 * completely. CharLength decides what one character is for literals, '?', sets and the steps of a
 * star.
 */
#include "app/cli/PathGlob.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace {

// Bytes of the character that starts `text`: a UTF-8 sequence, else one byte.
std::size_t CharLength(std::string_view text) {
    // Leads 0xc0 and 0xc1 are left out since they could only start overlong forms; they count as
    // one byte.
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 1;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
    }
    // A sequence cut off by the end of the text counts as a single byte, so the check below cannot
    // read past the end.
    if (length > text.size()) {
        return 1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) {
            return 1;
        }
    }
    return length;
}

// One character as a number, for ranges: its bytes in order, so that UTF-8 compares as
// code points do.
std::uint32_t CharValue(std::string_view text, std::size_t length) {
    // At most four bytes are packed, which just fills 32 bits: C3 A9 becomes 0xc3a9, above the
    // 0x61 of 'a'.
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < length; ++i) {
        value = (value << 8) | static_cast<unsigned char>(text[i]);
    }
    return value;
}

// Matches the set at the start of `pattern` ("[" already there) against the character `c`;
// `setLength` gets the set's length. False with setLength 0 when the set is not closed
// (the "[" is then an ordinary character).
bool MatchSet(std::string_view pattern, std::string_view c, std::size_t& setLength) {
    std::size_t at = 1;
    bool negate = false;
    if (at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^')) {
        negate = true;
        ++at;
    }
    const std::uint32_t value = CharValue(c, c.size());
    bool found = false;
    bool firstItem = true;
    // A ']' in first place is a member, not the end: '[]a]' holds ']' and 'a'.
    while (at < pattern.size() && (pattern[at] != ']' || firstItem)) {
        firstItem = false;
        if (pattern[at] == '\\' && at + 1 < pattern.size()) {
            ++at;
        }
        const std::size_t lowLength = CharLength(pattern.substr(at));
        const std::uint32_t low = CharValue(pattern.substr(at), lowLength);
        at += lowLength;
        std::uint32_t high = low;
        // A '-' right before the closing ']' is a member itself, so '[a-]' holds 'a' and '-'.
        // Otherwise it joins two ends, both included.
        if (at + 1 < pattern.size() && pattern[at] == '-' && pattern[at + 1] != ']') {
            ++at;
            if (pattern[at] == '\\' && at + 1 < pattern.size()) {
                ++at;
            }
            const std::size_t highLength = CharLength(pattern.substr(at));
            high = CharValue(pattern.substr(at), highLength);
            at += highLength;
        }
        found = found || (value >= low && value <= high);
    }
    if (at >= pattern.size()) {
        setLength = 0;
        return false;
    }
    setLength = at + 1;
    // A '/' is refused even by a negated set, so '[!a]' cannot cross into a subfolder.
    return found != negate && c != "/";
}

// Literals, '?' and sets consume one character per round; a star tries the remaining pattern at
// each possible position and settles the result. An empty pattern matches only an empty text.
bool Match(std::string_view pattern, std::string_view text) {
    while (!pattern.empty()) {
        if (pattern[0] == '*') {
            const bool any = pattern.size() > 1 && pattern[1] == '*';
            std::string_view rest = pattern.substr(any ? 2 : 1);
            // "a/**/b" also matches "a/b".
            if (any && !rest.empty() && rest[0] == '/' && Match(rest.substr(1), text)) {
                return true;
            }
            for (std::size_t skip = 0;; skip += CharLength(text.substr(skip))) {
                if (Match(rest, text.substr(skip))) {
                    return true;
                }
                if (skip >= text.size() || (!any && text[skip] == '/')) {
                    return false;
                }
            }
        }
        if (text.empty()) {
            return false;
        }
        const std::size_t length = CharLength(text);
        const std::string_view c = text.substr(0, length);
        if (pattern[0] == '?') {
            if (c == "/") {
                return false;
            }
            pattern.remove_prefix(1);
        } else if (std::size_t setLength = 0; pattern[0] == '[') {
            const bool in = MatchSet(pattern, c, setLength);
            if (setLength == 0) {
                // An unclosed '[' stands for itself, and only that one byte of the pattern is used
                // up.
                if (c != "[") {
                    return false;
                }
                pattern.remove_prefix(1);
            } else if (!in) {
                return false;
            } else {
                pattern.remove_prefix(setLength);
            }
        } else {
            // A backslash at the very end has nothing to escape and is compared as a plain
            // character.
            if (pattern[0] == '\\' && pattern.size() > 1) {
                pattern.remove_prefix(1);
            }
            const std::size_t own = CharLength(pattern);
            if (pattern.substr(0, own) != c) {
                return false;
            }
            pattern.remove_prefix(own);
        }
        text.remove_prefix(length);
    }
    return text.empty();
}

} // namespace

TPathGlob::TPathGlob(std::string pattern) : pattern_(std::move(pattern)) {
    // The trailing slash goes before the search for an inner one: 'build/' becomes 'build', for
    // folders at each depth, while '/build/' is tied to the whole path. A lone '/' is not taken as
    // a folder mark.
    if (pattern_.size() > 1 && pattern_.back() == '/') {
        foldersOnly_ = true;
        pattern_.pop_back();
    }
    if (!pattern_.empty() && pattern_.front() == '/') {
        wholePath_ = true;
        pattern_.erase(0, 1);
    }
    wholePath_ = wholePath_ || pattern_.find('/') != std::string::npos;
}

bool TPathGlob::Matches(std::string_view below, bool folder) const {
    if (foldersOnly_ && !folder) {
        return false;
    }
    if (wholePath_) {
        return Match(pattern_, below);
    }
    // Without a slash in `below`, the path is already the name.
    const std::size_t slash = below.rfind('/');
    return Match(pattern_, slash == std::string_view::npos ? below : below.substr(slash + 1));
}
