/*
 * Turns meminfo-style text into total and available bytes and a load percentage.
 * GlobalMemoryStatus reads the file into a string and hands it to ParseMemInfo, which picks out
 * the few lines it needs and works in kB until the end. A file that can't be read or a missing
 * total gives no result.
 */
#include "platform/os/MemoryStatus.h"

#include "platform/os/UniqueFd.h"

#include <charconv>
#include <fcntl.h>
#include <limits>

namespace os {

namespace {

// The number of kB in a line "Name:   1234 kB", or nothing.
std::optional<std::uint64_t> KiloBytes(std::string_view rest) {
    // from_chars does not skip blanks itself; it stops at the " kB" after the digits.
    std::size_t i = 0;
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) {
        ++i;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(rest.data() + i, rest.data() + rest.size(), value);
    if (error != std::errc() || end == rest.data() + i) {
        return std::nullopt;
    }
    // Bytes must still fit in 64 bits.
    if (value > std::numeric_limits<std::uint64_t>::max() / 1024) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<TMemoryStatus> ParseMemInfo(std::string_view text) {
    std::optional<std::uint64_t> total, available, memFree, buffers, cached;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        const std::string_view line = text.substr(0, eol);
        // Consumed before any continue so the loop advances. The last line may lack a newline, and
        // npos + 1 would wrap to 0 and remove nothing.
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string_view name = line.substr(0, colon);
        const std::string_view rest = line.substr(colon + 1);
        std::optional<std::uint64_t>* slot = name == "MemTotal"       ? &total
                                             : name == "MemAvailable" ? &available
                                             : name == "MemFree"      ? &memFree
                                             : name == "Buffers"      ? &buffers
                                             : name == "Cached"       ? &cached
                                                                      : nullptr;
        // The first readable value of a name wins; an unreadable one leaves the slot open for a
        // later line.
        if (slot != nullptr && !slot->has_value()) {
            *slot = KiloBytes(rest);
        }
    }
    // The total is the divisor of the load below, so zero is refused.
    if (!total || *total == 0) {
        return std::nullopt;
    }
    std::uint64_t avail = 0;
    if (available) {
        avail = *available;
    } else if (memFree) {
        avail = *memFree + buffers.value_or(0) + cached.value_or(0);
    }
    // Keeps the unsigned subtraction below from wrapping, as the fallback sum is only an estimate.
    if (avail > *total) {
        avail = *total;
    }
    // With 1000 kB total and 335 available, used is 665 and the load (133000 + 1000) / 2000 = 67.
    const std::uint64_t used = *total - avail;
    TMemoryStatus s;
    s.TotalPhys = *total * 1024;
    s.AvailPhys = avail * 1024;
    // Rounded to the nearest percent, halves up. The total is below 2^54 kB (its bytes
    // fit in 64 bits), so these products do too.
    s.MemoryLoad = static_cast<unsigned>((used * 200 + *total) / (*total * 2));
    return s;
}

std::optional<TMemoryStatus> GlobalMemoryStatus(const std::string& path) {
    TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    // Reads until end of file, since one read may return only part. The size is tested before each
    // read, so the text can pass 1 MiB by less than one buffer.
    while (text.size() < (1u << 20)) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return ParseMemInfo(text);
}

} // namespace os
