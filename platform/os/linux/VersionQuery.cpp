// A value found in a version block by our own parser (VersionBlock.h has the layout):
// every length the block states is checked against the block itself.
#include "platform/os/VersionInfo.h"

#include <algorithm>
#include <bit>

// Get16 puts its bytes together in either byte order; this guards callers who read UTF-16 text
// straight through the returned pointer.
static_assert(std::endian::native == std::endian::little,
              "version blocks are little-endian and their texts are handed out in place");

namespace os {

namespace {

// One node of a block, as byte offsets from the block's start.
struct Node {
    // One past the node's stated length, without the padding before its next sibling.
    std::size_t end = 0;
    std::size_t keyStart = 0;
    // UTF-16 units, without the terminating zero.
    std::size_t keyChars = 0;
    // As stated in the block: 16-bit units for text, bytes for binary data.
    std::uint16_t valueLength = 0;
    bool text = false;
    std::size_t valueStart = 0;
    // Equals end when the node has no children.
    std::size_t childrenStart = 0;
};

// The caller must make sure that both at and at + 1 lie inside the block.
std::uint16_t Get16(std::span<const std::byte> b, std::size_t at) {
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(b[at]) |
                                      (std::to_integer<unsigned>(b[at + 1]) << 8));
}

constexpr std::size_t Align4(std::size_t v) {
    return (v + 3) & ~std::size_t{3};
}

// Reads the node at start, which must end by limit.
bool ReadNode(std::span<const std::byte> b, std::size_t start, std::size_t limit, Node& n) {
    // The header is three 16-bit fields, 6 bytes. Testing start > limit first keeps the
    // subtraction from wrapping.
    if (limit > b.size() || start > limit || limit - start < 6) {
        return false;
    }
    const std::size_t length = Get16(b, start);
    // The minimum of 6 also guarantees that a walk over siblings moves forward.
    if (length < 6 || length > limit - start) {
        return false;
    }
    n.end = start + length;
    n.valueLength = Get16(b, start + 2);
    const std::uint16_t type = Get16(b, start + 4);
    if (type > 1) {
        return false;
    }
    n.text = type == 1;
    n.keyStart = start + 6;
    std::size_t at = n.keyStart;
    while (true) {
        if (n.end - at < 2) {
            return false; // key without its terminating zero
        }
        if (Get16(b, at) == 0) {
            break;
        }
        at += 2;
    }
    n.keyChars = (at - n.keyStart) / 2;
    // Values start on a 4-byte boundary counted from the block's start. For a root with a
    // 15-character key, the zero is at 36, so 38 rounds up to 40. The last node may end without
    // its padding, hence the clip to end.
    n.valueStart = std::min(Align4(at + 2), n.end);
    const std::size_t valueBytes = n.text ? std::size_t{n.valueLength} * 2 : n.valueLength;
    if (valueBytes > n.end - n.valueStart) {
        return false;
    }
    n.childrenStart = std::min(Align4(n.valueStart + valueBytes), n.end);
    return true;
}

// The node's UTF-16 key as UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string KeyText(std::span<const std::byte> b, const Node& n) {
    std::string out;
    for (std::size_t i = 0; i < n.keyChars; ++i) {
        std::uint32_t c = Get16(b, n.keyStart + 2 * i);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n.keyChars) {
            const std::uint32_t low = Get16(b, n.keyStart + 2 * (i + 1));
            if (low >= 0xDC00 && low < 0xE000) {
                // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the extra
                // increment skips the low half.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        auto put = [&out](std::uint32_t byte) { out.push_back(static_cast<char>(byte)); };
        if (c < 0x80) {
            put(c);
        } else if (c < 0x800) {
            put(0xC0 | (c >> 6));
            put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            put(0xE0 | (c >> 12));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        } else {
            put(0xF0 | (c >> 18));
            put(0x80 | ((c >> 12) & 0x3F));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Keys compare with ASCII letters folded; the path is UTF-8.
bool KeyIs(std::span<const std::byte> b, const Node& n, std::string_view name) {
    const std::string key = KeyText(b, n);
    if (key.size() != name.size()) {
        return false;
    }
    // Bytes of non-ASCII characters pass unchanged and must match exactly.
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (fold(key[i]) != fold(name[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

// Walks subBlock one name at a time from the root node, replacing node with the matching child at
// each step. An empty path or "\" yields the root's own value. On failure value and length are
// left untouched.
bool VerQueryValue(std::span<const std::byte> block, std::string_view subBlock, const void*& value,
                   std::uint32_t& length) {
    Node node;
    if (!ReadNode(block, 0, block.size(), node)) {
        return false;
    }
    std::size_t pos = 0;
    while (pos < subBlock.size()) {
        // Leading, doubled and trailing backslashes are all skipped, so no empty name is looked
        // up.
        if (subBlock[pos] == '\\') {
            ++pos;
            continue;
        }
        const std::size_t stop = std::min(subBlock.find('\\', pos), subBlock.size());
        const std::string_view name = subBlock.substr(pos, stop - pos);
        pos = stop;
        bool found = false;
        // A remainder too short for a header ends the search. Each child must end within its
        // parent, and a malformed one fails the whole lookup, even if the wanted key comes after
        // it.
        for (std::size_t at = node.childrenStart; at + 6 <= node.end;) {
            Node child;
            if (!ReadNode(block, at, node.end, child)) {
                return false;
            }
            if (KeyIs(block, child, name)) {
                node = child;
                found = true;
                break;
            }
            // Siblings start on 4-byte boundaries; rounding may pass node.end, which the loop
            // condition catches.
            at = Align4(child.end);
        }
        if (!found) {
            return false;
        }
    }
    static constexpr char16_t kEmpty[1] = {0};
    // Empty text may have no bytes in the block, so the caller gets a static terminated string
    // instead.
    if (node.text && node.valueLength == 0) {
        value = kEmpty;
    } else {
        // Points into the caller's block, so it is valid only as long as that memory is.
        value = block.data() + node.valueStart;
    }
    // Still 16-bit units for text and bytes for binary data, not converted.
    length = node.valueLength;
    return true;
}

} // namespace os
