/*
 * Reads the version block into memory, takes the first language and code page pair from it and
 * looks up the FileVersion text stored under that pair; a failure at any step gives an empty text.
 */
#include "app/cli/VersionText.h"

#include "platform/os/VersionInfo.h"

#include <cstdint>
#include <cstring>
#include <vector>

QString ProgramVersionText(const std::string& path) {
    const std::uint32_t size = os::GetFileVersionInfoSize(path);
    if (size == 0) {
        return {};
    }
    // Two-byte aligned, as the texts in the block are read in place.
    std::vector<char16_t> storage(size / 2 + 1);
    // The extra unit covers an odd size: 5 bytes need 3 units, where 5 / 2 gives 2.
    if (!os::GetFileVersionInfo(path, size, storage.data())) {
        return {};
    }
    const std::span<const std::byte> block(reinterpret_cast<const std::byte*>(storage.data()),
                                           size);
    const void* value = nullptr;
    std::uint32_t length = 0;
    if (!os::VerQueryValue(block, "\\VarFileInfo\\Translation", value, length) ||
        length < 2 * sizeof(std::uint16_t)) {
        return {};
    }
    std::uint16_t pair[2];
    std::memcpy(pair, value, sizeof pair);
    // The table's name is both numbers as four hex digits each: 0x0409 and 0x04b0 give "040904B0".
    const QString table = QStringLiteral("%1%2")
                              .arg(pair[0], 4, 16, QLatin1Char('0'))
                              .arg(pair[1], 4, 16, QLatin1Char('0'))
                              .toUpper();
    const std::string key = "\\StringFileInfo\\" + table.toStdString() + "\\FileVersion";
    // A zero length must stop here, or the subtraction below would wrap around.
    if (!os::VerQueryValue(block, key, value, length) || length == 0) {
        return {};
    }
    // The length counts the terminating zero.
    return QString::fromUtf16(static_cast<const char16_t*>(value), length - 1);
}
