/*
 * Opens files whose path may exceed what the kernel takes in one call. A path shorter than
 * PATH_MAX goes straight to open. A longer one is walked folder by folder with openat, and its
 * last name is opened relative to the folder reached.
 */
#include "platform/os/LongPath.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>

namespace os {

TUniqueFd OpenContainingFolder(const std::string& path, std::string& name) {
    name.clear();
    const std::size_t last = path.rfind('/');
    if (path.empty() || last == path.size() - 1) {
        return TUniqueFd();
    }
    if (last == std::string::npos) {
        name = path;
        return TUniqueFd(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    TUniqueFd folder(::open(path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::size_t start = 0;
    std::string part;
    while (folder && start < last) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos || end > last) {
            end = last;
        }
        part.assign(path, start, end - start);
        start = end + 1;
        if (part.empty()) {
            continue; // a doubled or leading "/"
        }
        // O_PATH needs no read permission on the folder. The old descriptor serves openat before
        // the assignment replaces it; a failure ends the loop with name still empty.
        folder = TUniqueFd(::openat(folder.Get(), part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    if (folder) {
        name.assign(path, last + 1, std::string::npos);
    }
    return folder;
}

TUniqueFd OpenLongPath(const std::string& path, int flags) {
    // PATH_MAX counts the terminating zero, so a path of exactly that length is already too long.
    if (path.size() < PATH_MAX) {
        return TUniqueFd(::open(path.c_str(), flags | O_CLOEXEC));
    }
    std::string name;
    const TUniqueFd folder = OpenContainingFolder(path, name);
    if (!folder) {
        return TUniqueFd();
    }
    return TUniqueFd(::openat(folder.Get(), name.c_str(), flags | O_CLOEXEC));
}

} // namespace os
