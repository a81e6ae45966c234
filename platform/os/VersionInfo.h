// The version-block calls: how big a file's block is, reading it, and finding a value in
// it by sub-block path. The block layout is described in VersionBlock.h.
//
// A file's block is the content of its ".vs_version_info" ELF section on Linux, its
// VERSIONINFO resource on Windows. The calls go through a source that tests can replace,
// so a program can be shown any block.
#pragma once

#include "platform/os/VersionBlock.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace os {

class IVersionInfoSource {
public:
    virtual ~IVersionInfoSource() = default;
    // Bytes of the file's version block; 0 when it has none or cannot be read.
    virtual std::uint32_t InfoSize(const std::string& path) = 0;
    // Copies the first `size` bytes of the block (no more than it has) into data.
    virtual bool ReadInfo(const std::string& path, std::uint32_t size, void* data) = 0;
};

// Reads the block from an ELF file's version section. Every size and offset the file
// states is checked against the file itself.
class TExecutableVersionInfo : public IVersionInfoSource {
public:
    std::uint32_t InfoSize(const std::string& path) override;
    bool ReadInfo(const std::string& path, std::uint32_t size, void* data) override;
};

// The source in use: the executable reader unless another one is installed.
IVersionInfoSource& VersionInfoSource();
// Installs a source that the caller keeps alive; nullptr puts the reader back. Gives
// back the one it replaces (nullptr for the reader).
IVersionInfoSource* SetVersionInfoSource(IVersionInfoSource* source);

// Through the source in use.
std::uint32_t GetFileVersionInfoSize(const std::string& path);
bool GetFileVersionInfo(const std::string& path, std::uint32_t size, void* data);

// Finds a value in a block:
//   "\"                                  the fixed file information (length in bytes;
//                                        0 when the block has none)
//   "\VarFileInfo\Translation"           language / code-page pairs (length in bytes)
//   "\StringFileInfo\<table>\<key>"      a UTF-16 text (length in characters, counting
//                                        its terminating zero)
// Keys compare without regard to ASCII case, as the classic call does; the path is UTF-8.
// On success value points into block (text is 2-byte aligned when block is). False when
// the path names no node or the block is malformed. On Linux our own parser
// (linux/VersionQuery.cpp) reads nothing outside block; on Windows the system's
// VerQueryValueW answers and trusts the block's stated length once it fits in block.
bool VerQueryValue(std::span<const std::byte> block, std::string_view subBlock, const void*& value,
                   std::uint32_t& length);

} // namespace os
