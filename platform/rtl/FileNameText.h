// File names between the text a user sees and types and the bytes the file system layer
// (platform/os) takes: on Linux the locale's encoding of file names, as the system spells
// them; on Windows WTF-8, which holds every UTF-16 name (the ANSI code page holds few).
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace vcl {

std::string FileNameBytes(const QString& text);
QString FileNameText(std::string_view bytes);

} // namespace vcl
