// Version blocks for tests: a builder with the program's contents as its defaults, and a
// source that hands a block out in place of the executable's, counting every call.
#pragma once

#include "platform/os/VersionInfo.h"
#include "tests/support/ScopedOverride.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace test {

struct TestVersionBlock {
    bool HasFixedInfo = true;
    std::uint32_t FileFlags = 0;
    std::uint32_t FileFlagsMask = 0x3F;
    std::u16string Table = u"0C0904E4";
    std::vector<std::pair<std::u16string, std::u16string>> Strings = {
        {u"CompanyName", u"Tarnwell"},   {u"FileDescription", u"Dormavik"},
        {u"FileVersion", u"1.0.0.0"},    {u"InternalName", u"Dormavik"},
        {u"LegalCopyright", u""},        {u"LegalTrademarks", u""},
        {u"OriginalFilename", u""},      {u"ProductName", u""},
        {u"ProductVersion", u"1.0.0.0"}, {u"Comments", u""},
    };
    bool HasTranslation = true;
    // Language, code page, language, code page, ...
    std::vector<std::uint16_t> Translation = {0x0C09, 0x04E4};

    std::vector<std::uint8_t> Build() const;
};

// Installed as the version source for its lifetime.
class FakeVersionInfo : public os::IVersionInfoSource {
public:
    FakeVersionInfo();
    explicit FakeVersionInfo(std::vector<std::uint8_t> block);
    ~FakeVersionInfo() override;
    FakeVersionInfo(const FakeVersionInfo&) = delete;
    FakeVersionInfo& operator=(const FakeVersionInfo&) = delete;

    // An empty block: the file has none (size 0).
    void SetBlock(std::vector<std::uint8_t> block) { block_ = std::move(block); }
    void SetFailReads(bool fail) { failReads_ = fail; }

    std::uint32_t InfoSize(const std::string& path) override;
    bool ReadInfo(const std::string& path, std::uint32_t size, void* data) override;

    int SizeCalls = 0;
    int ReadCalls = 0;
    std::vector<std::string> Paths;

private:
    std::vector<std::uint8_t> block_;
    bool failReads_ = false;
    TScopedOverride installed_;
};

} // namespace test
