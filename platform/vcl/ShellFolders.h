// Where the shell's folders are on Linux: home, the XDG base and user folders, and the
// mounted volumes. The parsing takes the text it reads as input, so it needs no dialog
// and no real configuration to be tested.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// HOME when it is an absolute path, else the password database's entry; empty when
// neither knows.
std::string HomeDir();

// An XDG base folder: the variable when it holds an absolute path, else home plus the
// fallback ("XDG_DATA_HOME", ".local/share"). Empty when home is unknown.
std::string XdgBaseDir(const char* variable, const char* fallbackUnderHome);

// The XDG user folder for a key such as "DESKTOP" or "DOCUMENTS": from the user-dirs
// file in the XDG config folder, else the folder of the classic name under home. Empty
// when home is unknown. Whether the folder exists is not checked.
std::string XdgUserDir(std::string_view key);
// The values of a user-dirs file's text: "$HOME/..." or an absolute path in quotes.
// Empty for a key the text does not set validly.
std::string ParseXdgUserDir(std::string_view fileText, std::string_view key, std::string_view home);

// A field of a mount table with its escapes undone: blanks, tabs, newlines and
// backslashes stand there as a backslash and three octal digits.
std::string UnescapeMountField(std::string_view field);
// The mount points of a mount table's text (/proc/self/mounts) a person would pick from:
// block devices and network shares. "/" comes first in any case, the rest sorted, each
// once and without a trailing slash; pseudo file systems are left out.
std::vector<std::string> ParseVolumeMountPoints(std::string_view mountsText);
// The same for the mounts this process sees now. Whether they are folders is not checked.
std::vector<std::string> VolumeMountPoints();

// The path without trailing slashes; "/" stays as it is.
std::string WithoutTrailingSlash(std::string path);

} // namespace vcl
