/*
 * Packs entry names end to end in one buffer.
 */
#include "platform/os/FileSystem.h"

namespace os {

void TFolderEntries::Add(std::string_view name, std::uint32_t attributes) {
    // Taken before the append, so the offset is where the name will start: after "ab", "cde" gets
    // offset 2, length 3.
    items_.push_back({names_.size(), name.size(), attributes});
    names_.append(name);
}

void TFolderEntries::Clear() noexcept {
    items_.clear();
    names_.clear();
}

} // namespace os
