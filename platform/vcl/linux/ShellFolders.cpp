/*
 * Locates the user's standard directories and the mounted volumes from the environment, the
 * password database, the XDG user-dirs file and the kernel's mount table. XdgUserDir and
 * VolumeMountPoints read the files and hand the text to ParseXdgUserDir and
 * ParseVolumeMountPoints, which touch no files themselves. Functions that return a single
 * directory report "not found" as an empty string, so callers must test for that before appending
 * to the result.
 */
#include "platform/vcl/ShellFolders.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <sstream>
#include <unistd.h>
#include <utility>

namespace vcl {

namespace {

// A file that cannot be opened reads as empty text, which the parsers accept as having no entries.
// The stream is copied to its end instead of sized first, since files under /proc report a size of
// 0.
std::string ReadSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const char* ClassicUserDirName(std::string_view key) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"DESKTOP", "Desktop"},     {"DOCUMENTS", "Documents"}, {"DOWNLOAD", "Downloads"},
        {"MUSIC", "Music"},         {"PICTURES", "Pictures"},   {"PUBLICSHARE", "Public"},
        {"TEMPLATES", "Templates"}, {"VIDEOS", "Videos"},
    };
    for (const auto& [k, name] : kNames) {
        if (key == k) {
            return name;
        }
    }
    return nullptr;
}

} // namespace

// The size test keeps the root intact: "/mnt//" becomes "/mnt", while "/" and the empty string
// stay as they are.
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// An absolute HOME wins; an unset, empty or relative one falls through to the password database.
std::string HomeDir() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return home;
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A return of 0 with found still null means the user has no entry. The strings found points to
    // live in buffer, so the directory is returned as a std::string of its own.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return {};
}

// A relative value in the variable is ignored, as the XDG base directory rules require. With
// HOME=/home/u and nothing set, ".config" gives "/home/u/.config".
std::string XdgBaseDir(const char* variable, const char* fallbackUnderHome) {
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
        return value;
    }
    const std::string home = HomeDir();
    return home.empty() ? std::string() : home + "/" + fallbackUnderHome;
}

// Finds one key's directory in user-dirs.dirs text. For key MUSIC and home "/home/u", the line
// XDG_MUSIC_DIR="$HOME/Music" starts the value with "/home/u" and adds "/Music", giving
// "/home/u/Music".
std::string ParseXdgUserDir(std::string_view fileText, std::string_view key,
                            std::string_view home) {
    // The opening quote is part of the match, so an unquoted value or one with spaces around the
    // equals sign is passed over.
    const std::string name = "XDG_" + std::string(key) + "_DIR=\"";
    std::string result;
    size_t lineStart = 0;
    while (lineStart < fileText.size()) {
        size_t lineEnd = fileText.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) {
            lineEnd = fileText.size();
        }
        std::string_view line = fileText.substr(lineStart, lineEnd - lineStart);
        // Moved on before any continue below, or a skipped line would be read again without end.
        lineStart = lineEnd + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        if (line.substr(0, name.size()) != name) {
            continue;
        }
        std::string_view rest = line.substr(name.size());
        std::string value;
        // $HOME counts only as a whole word: "$HOMES/x" fails this test, does not start with a
        // slash either, and is skipped.
        if (rest.substr(0, 5) == "$HOME" &&
            (rest.size() > 5 && (rest[5] == '/' || rest[5] == '"'))) {
            if (home.empty()) {
                continue;
            }
            value = home;
            rest.remove_prefix(5);
        } else if (rest.empty() || rest.front() != '/') {
            continue; // relative paths are not valid here
        }
        bool closed = false;
        for (size_t i = 0; i < rest.size(); ++i) {
            // A backslash makes the next character literal, so an escaped quote does not end the
            // value.
            if (rest[i] == '\\' && i + 1 < rest.size()) {
                value.push_back(rest[++i]);
            } else if (rest[i] == '"') {
                closed = true;
                break;
            } else {
                value.push_back(rest[i]);
            }
        }
        // A value without its closing quote is dropped, and an earlier valid setting stands.
        if (closed && !value.empty()) {
            result = WithoutTrailingSlash(std::move(value)); // the last setting wins
        }
    }
    return result;
}

// The user's own setting comes first, then the conventional English name under home. The directory
// returned need not exist, so callers check.
std::string XdgUserDir(std::string_view key) {
    const std::string home = HomeDir();
    if (home.empty()) {
        return {};
    }
    const std::string config = XdgBaseDir("XDG_CONFIG_HOME", ".config");
    std::string dir = ParseXdgUserDir(ReadSmallFile(config + "/user-dirs.dirs"), key, home);
    if (!dir.empty()) {
        return dir;
    }
    const char* classic = ClassicUserDirName(key);
    return classic == nullptr ? std::string() : home + "/" + classic;
}

// Decodes the mount table's three-digit octal escapes; a space is written \040, and 0*64 + 4*8 + 0
// = 32. A backslash without three octal digits after it is kept as it is.
std::string UnescapeMountField(std::string_view field) {
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) &&
            octal(field[i + 2]) && octal(field[i + 3])) {
            out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                            (field[i + 3] - '0')));
            i += 3;
            continue;
        }
        out.push_back(field[i]);
    }
    return out;
}

// Lists the root first, then the other mount points sorted and without repeats. A mount counts if
// its device is a path, such as /dev/sda1, or its type is in the network list, whose devices look
// like "server:/export"; tmpfs, proc and the like fall out.
std::vector<std::string> ParseVolumeMountPoints(std::string_view mountsText) {
    static const char* const kNetwork[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs"};
    std::vector<std::string> mountPoints{"/"};
    std::istringstream mounts{std::string(mountsText)};
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint, type;
        if (!(fields >> device >> mountPoint >> type)) {
            continue;
        }
        const bool network = std::any_of(std::begin(kNetwork), std::end(kNetwork),
                                         [&](const char* t) { return type == t; });
        if (!network && (device.empty() || device[0] != '/')) {
            continue;
        }
        // Unescaped only after the line has been split at white space; doing it earlier would
        // break a mount point that contains a space.
        mountPoint = WithoutTrailingSlash(UnescapeMountField(mountPoint));
        if (std::find(mountPoints.begin(), mountPoints.end(), mountPoint) == mountPoints.end()) {
            mountPoints.push_back(mountPoint);
        }
    }
    // The sort starts after the first entry to keep "/" in front.
    std::sort(mountPoints.begin() + 1, mountPoints.end());
    return mountPoints;
}

std::vector<std::string> VolumeMountPoints() {
    return ParseVolumeMountPoints(ReadSmallFile("/proc/self/mounts"));
}

} // namespace vcl
