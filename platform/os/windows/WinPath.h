// Text and paths between the byte strings the survey keeps and the wide strings Windows
// takes. Names are held as WTF-8: UTF-8 that also carries the unpaired surrogates NTFS
// allows in names, so every name read from the system opens again as it was.
#pragma once

#include "platform/os/FileSystem.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <windows.h>

namespace os {

std::wstring WideFromBytes(std::string_view bytes);
std::string BytesFromWide(std::wstring_view wide);

// `path` in the `\\?\` form, absolute and with backslashes, so no MAX_PATH limit applies
// and no name is trimmed of trailing dots or blanks. Empty when the path cannot be made
// absolute.
std::wstring LongPath(const std::string& path);

// The system's own sentence for an error number (FormatMessageW), without the closing
// line break.
std::string SystemMessage(DWORD error);

// The identity of an open file: its volume's serial number and its file index.
TFileId FileIdOf(const BY_HANDLE_FILE_INFORMATION& data);

// A FILETIME (100 ns since 1601-01-01 UTC) as seconds and nanoseconds since 1970.
void UnixTimeFromFileTime(const FILETIME& time, std::int64_t& seconds, std::uint32_t& nanoseconds);

// A handle closed when this object goes.
class TUniqueHandle {
public:
    TUniqueHandle() = default;
    explicit TUniqueHandle(HANDLE handle) noexcept : handle_(handle) {}
    ~TUniqueHandle() { Reset(); }
    TUniqueHandle(TUniqueHandle&& other) noexcept : handle_(other.Release()) {}
    TUniqueHandle& operator=(TUniqueHandle&& other) noexcept {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }
    TUniqueHandle(const TUniqueHandle&) = delete;
    TUniqueHandle& operator=(const TUniqueHandle&) = delete;

    explicit operator bool() const noexcept { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const noexcept { return handle_; }
    HANDLE Release() noexcept {
        HANDLE h = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return h;
    }
    void Reset(HANDLE handle = INVALID_HANDLE_VALUE) noexcept {
        if (handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr) {
            CloseHandle(handle_);
        }
        handle_ = handle;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

} // namespace os
