/*
 * Build turns the plain fields into a version block, and FakeVersionInfo serves such a block while
 * it is installed. Each call is counted and its path recorded, even when the read then fails.
 */
#include "tests/support/FakeVersionInfo.h"

#include <algorithm>
#include <cstring>

namespace test {

std::vector<std::uint8_t> TestVersionBlock::Build() const {
    std::vector<os::TVersionString> strings;
    for (const auto& [key, value] : Strings) {
        strings.push_back({key, value});
    }
    const os::TVersionStringTable table{Table, strings};
    os::TVersionBlockData data;
    // Relies on a new TVersionBlockData already having its FixedInfo; leaving it out takes a
    // reset.
    if (HasFixedInfo) {
        data.FixedInfo->dwFileFlags = FileFlags;
        data.FixedInfo->dwFileFlagsMask = FileFlagsMask;
    } else {
        data.FixedInfo.reset();
    }
    if (!Strings.empty()) {
        data.StringTables = std::span(&table, 1);
    }
    if (HasTranslation) {
        data.Translation = std::span<const std::uint16_t>(Translation);
    }
    return os::BuildVersionBlock(data);
}

FakeVersionInfo::FakeVersionInfo() : FakeVersionInfo(TestVersionBlock{}.Build()) {}

// installed_ is declared last, so the block is ready before the source is installed and outlives
// the override.
FakeVersionInfo::FakeVersionInfo(std::vector<std::uint8_t> block)
    : block_(std::move(block)), installed_(os::SetVersionInfoSource, this) {}

FakeVersionInfo::~FakeVersionInfo() = default;

std::uint32_t FakeVersionInfo::InfoSize(const std::string& path) {
    ++SizeCalls;
    Paths.push_back(path);
    return static_cast<std::uint32_t>(block_.size());
}

bool FakeVersionInfo::ReadInfo(const std::string& path, std::uint32_t size, void* data) {
    ++ReadCalls;
    Paths.push_back(path);
    if (failReads_ || block_.empty()) {
        return false;
    }
    // A smaller `size` gets a cut block; with a larger one the rest of `data` stays untouched.
    std::memcpy(data, block_.data(), std::min<std::size_t>(size, block_.size()));
    return true;
}

} // namespace test
