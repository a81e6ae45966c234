// One listed file of a scan.
#pragma once

#include "platform/os/FileSystem.h"
#include "platform/rtl/SysUtils.h"

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

// What the walk learnt of one file that passed the age test. The views last for the call
// that receives them only.
struct TFileFacts {
    TFileFacts(std::string_view path, std::string_view name, vcl::TDayNumber lastAccessDay,
               std::uint64_t size, bool compressed, os::TFileId id = {})
        : Path(path), Name(name), LastAccessDay(lastAccessDay), Size(size), Compressed(compressed),
          Id(id) {}

    std::string_view Path;             // the folder as the walk built it, ending with "/"
    std::string_view Name;             // the entry's name, no folder part
    vcl::TDayNumber LastAccessDay = 0; // UTC calendar day of the last access
    std::uint64_t Size = 0;
    bool Compressed = false;
    os::TFileId Id; // device and inode, so that a later pass knows it is the same file
};

// A row keeps the compact values and makes its five texts when asked. Its name and folder
// bytes belong to the list that holds the row; a row never changes once made.
class TFileRow {
public:
    TFileRow(std::string_view name, const std::string& path, vcl::TDayNumber lastAccessDay,
             std::uint64_t size, bool compressed, os::TFileId id = {})
        : name_(name.data()), path_(&path), lastAccessDay_(lastAccessDay), size_(size), id_(id),
          nameLength_(static_cast<std::uint32_t>(name.size())), compressed_(compressed) {}

    // The five column texts. Names are shown as UTF-8; bytes that are not UTF-8 show as
    // replacement characters, while the bytes themselves stay available below.
    QString Name() const { return QString::fromUtf8(name_, nameLength_); }
    QString Path() const { return QString::fromUtf8(*path_); }
    QString LastAccessed(const vcl::TFormatSettings& fs = vcl::FormatSettings) const;
    QString Size(const vcl::TFormatSettings& fs = vcl::FormatSettings) const;
    QString Compressed() const;

    std::string_view NameBytes() const { return {name_, nameLength_}; }
    const std::string& PathBytes() const { return *path_; }
    // Path followed by Name: the file exactly as it was examined.
    std::string FullPath() const;

    vcl::TDayNumber LastAccessDay() const { return lastAccessDay_; }
    std::uint64_t SizeInBytes() const { return size_; }
    bool IsCompressed() const { return compressed_; }
    // The file the scan examined: device and inode.
    const os::TFileId& Id() const { return id_; }

private:
    const char* name_;
    const std::string* path_;
    vcl::TDayNumber lastAccessDay_;
    std::uint64_t size_;
    os::TFileId id_;
    std::uint32_t nameLength_;
    bool compressed_;
};
