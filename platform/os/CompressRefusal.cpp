// The refusals: the error numbers each platform maps through its own table, and the
// sentences the user reads, the same on every platform but for the few that name the
// platform's own file systems (PlatformRefusalText).
#include "platform/os/Compression.h"
#include "platform/os/SystemError.h"

namespace os {

// The table is searched in order, so the first of two entries with the same number wins, and an
// empty table turns every error into crSystem.
TCompressResult RefusalOfError(int error, std::span<const TErrorRefusal> table) {
    for (const TErrorRefusal& entry : table) {
        if (entry.Error == error) {
            return {entry.Refusal, error};
        }
    }
    return {TCompressRefusal::crSystem, error};
}

// The switch has no default, so a compiler can warn when a new reason lacks a case; such a reason
// would fall through to the system sentence at the end.
std::string CompressRefusalText(const TCompressResult& result, const std::string& mountPoint) {
    switch (result.Refusal) {
    case TCompressRefusal::crNone:
        return {};
    case TCompressRefusal::crShared:
    case TCompressRefusal::crNotBtrfs:
    case TCompressRefusal::crReadOnlyVolume:
    case TCompressRefusal::crEncrypted:
        // PlatformRefusalText answers with an empty string for reasons it does not tell, so a
        // reason added to this group needs its sentence on each platform.
        return PlatformRefusalText(result);
    case TCompressRefusal::crReplaced:
        return "It was replaced or moved after the search.";
    case TCompressRefusal::crLink:
        return "It is a link to another file; links are not followed.";
    case TCompressRefusal::crNotRegular:
        return "It is not a regular file.";
    case TCompressRefusal::crNoCow:
        return "It is marked not to be copied on write.";
    case TCompressRefusal::crReadOnlyFile:
        return "It is marked read-only.";
    case TCompressRefusal::crNotPermitted:
        return "You may not change it.";
    case TCompressRefusal::crMissing:
        return "It was deleted or moved after the search.";
    case TCompressRefusal::crNoRoom:
        return "There is not enough free space on " +
               (mountPoint.empty() ? std::string("its volume") : mountPoint) +
               " to rewrite it safely.";
    case TCompressRefusal::crVolumeFull:
        // The space travels with the mount point: "/data" gives "The volume /data is full", an
        // empty one "The volume is full", without a double space.
        return "The volume " + (mountPoint.empty() ? std::string() : mountPoint + " ") +
               "is full; it was left as it was.";
    case TCompressRefusal::crQuota:
        return "A disk quota is used up; it was left as it was.";
    case TCompressRefusal::crCancelled:
        return "The pass was stopped.";
    case TCompressRefusal::crInUse:
        return "Another program has it open; it was left as it was.";
    case TCompressRefusal::crSystem:
        break;
    }
    // Zero means the system gave no number, so there is nothing to look up and the sentence ends
    // in "Unknown error."
    const std::string text =
        result.Error != 0 ? SystemErrorText(result.Error) : std::string("Unknown error");
    return "The system refused: " + text + ".";
}

} // namespace os
