// The version-block calls every platform shares: the source in use. Where the block comes
// from and how a value is found in it is the platform's (linux/: an ELF section and our own
// parser; windows/: the program's VERSIONINFO resource and the system's VerQueryValueW).
#include "platform/os/VersionInfo.h"

namespace os {

namespace {

IVersionInfoSource* installed = nullptr;

} // namespace

IVersionInfoSource& VersionInfoSource() {
    static TExecutableVersionInfo reader;
    return installed != nullptr ? *installed : reader;
}

IVersionInfoSource* SetVersionInfoSource(IVersionInfoSource* source) {
    IVersionInfoSource* previous = installed;
    installed = source;
    return previous;
}

std::uint32_t GetFileVersionInfoSize(const std::string& path) {
    return VersionInfoSource().InfoSize(path);
}

bool GetFileVersionInfo(const std::string& path, std::uint32_t size, void* data) {
    return VersionInfoSource().ReadInfo(path, size, data);
}

} // namespace os
