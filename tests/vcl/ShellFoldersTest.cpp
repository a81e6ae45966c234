/*
 * Table-driven checks of three parsers that take their input as plain strings, so the cases don't
 * depend on the folders or mounts of the machine running them. Each test loops over pairs of input
 * and expected result, and adds the input to a failure message so that the broken row can be
 * found. The volume test builds on the field test: its mount points carry the same octal escapes
 * and must come out decoded.
 */
#include "platform/vcl/ShellFolders.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace vcl;

// The home directory is an argument, which is why "$HOME/Docs" can be expected as "/home/u/Docs".
// A rejected value and an absent key both give an empty string, a trailing slash is dropped, and
// the last valid assignment of a key wins.
TEST(XdgUserDirs, ParsesTheUserDirsFile) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "/home/u/Docs"},
        {"XDG_DOCUMENTS_DIR=\"/data/Docs\"", "/data/Docs"},
        {"# comment\n  XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", "/home/u/My \"Docs\""},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "/home/u"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"\n", "/home/u/b"},
        {"XDG_DOCUMENTS_DIR=\"Docs\"\n", ""},        // relative: invalid
        {"XDG_DOCUMENTS_DIR=\"$HOMEDocs\"\n", ""},   // not $HOME
        {"XDG_DOCUMENTS_DIR=\"$HOME/open\n", ""},    // no closing quote
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", ""}, // another key
        {"#XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", ""}, // commented out
        {"XDG_DOCUMENTS_DIR=$HOME/Docs\n", ""},      // unquoted
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseXdgUserDir(c.text, "DOCUMENTS", "/home/u"), c.expected) << c.text;
    }
}

TEST(MountTable, UnescapesOctalEscapesOfFields) {
    struct Case {
        const char* field;
        const char* expected;
    };
    // The doubled backslashes are C++ escapes: "\\040" is the four characters \040, octal for 32,
    // a space. Likewise 011 is a tab, 012 a newline and 134 (64 + 24 + 4 = 92) a backslash. An
    // incomplete or non-octal escape stays as written.
    const Case cases[] = {
        {"/media/u/My\\040Disk", "/media/u/My Disk"},
        {"\\011tab\\012line\\134back", "\ttab\nline\\back"},
        {"/mnt/end\\040", "/mnt/end "},
        {"/mnt/short\\04", "/mnt/short\\04"}, // fewer than three digits
        {"/mnt/\\089", "/mnt/\\089"},         // 8 and 9 are no octal digits
        {"/mnt/trailing\\", "/mnt/trailing\\"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnescapeMountField(c.field), c.expected) << c.field;
    }
}

TEST(MountTable, VolumesAreDevicesAndSharesWithTheRootFirst) {
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    };
    // The root is listed even when the text never mentions it. The other mount points come in
    // sorted order, not table order: /mnt/data stands first in the text but follows "/media/u/My
    // Disk" in the result.
    const Case cases[] = {
        {"", {"/"}},
        {"proc /proc proc rw 0 0\nsysfs /sys sysfs rw 0 0\ntmpfs /run tmpfs rw 0 0\n", {"/"}},
        {"/dev/sdb1 /mnt/data btrfs rw 0 0\n"
         "/dev/sda1 / ext4 rw 0 0\n"
         "/dev/sdc1 /media/u/My\\040Disk vfat rw 0 0\n"
         "server:/export /net/share nfs4 rw 0 0\n"
         "//host/share /smb cifs rw 0 0\n"
         "u@host: /remote fuse.sshfs rw 0 0\n"
         "server:/x /fake fuse rw 0 0\n"      // not a device, not a share
         "/dev/sdb1 /mnt/data btrfs rw 0 0\n" // mounted twice, listed once
         "/dev/sdd1 /mnt/slash/ ext4 rw 0 0\n"
         "broken line\n"
         "\n",
         {"/", "/media/u/My Disk", "/mnt/data", "/mnt/slash", "/net/share", "/remote", "/smb"}},
        {"/dev/sda1 / ext4 rw 0 0", {"/"}}, // no final newline
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseVolumeMountPoints(c.text), c.expected) << c.text;
    }
}

} // namespace
