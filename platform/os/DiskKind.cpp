/*
 * Names disk kinds for display and ranks two of them against each other.
 */
#include "platform/os/DiskKind.h"

namespace os {

const char* DiskKindName(TDiskKind kind) {
    switch (kind) {
    case TDiskKind::Solid:
        return "solid-state disk";
    case TDiskKind::Virtual:
        return "virtual disk";
    case TDiskKind::Rotating:
        return "rotating disk";
    case TDiskKind::NoDisk:
        break;
    }
    return "no disk";
}

TDiskKind SlowerDisk(TDiskKind a, TDiskKind b) {
    // Ranks by declaration order, so the enumerators must stay sorted by care needed: Solid (1)
    // against Rotating (3) gives Rotating.
    return static_cast<int>(a) >= static_cast<int>(b) ? a : b;
}

} // namespace os
