// The patterns of --exclude, matched on a path below the folder being walked.
#pragma once

#include <string>
#include <string_view>

// A pattern without a "/" (but at its end) is matched on the name of every file and folder
// at any depth; one with a "/" at its start or inside, on the whole path below the folder
// (a leading "/" is dropped). A trailing "/" matches folders only. "*" stands for any
// characters but "/", "**" for any characters, "?" for one character but "/", "[abc]",
// "[a-z]" and "[!a-z]" for one character of (or not of) the set; "\" takes the next
// character as it is. Bytes that are not UTF-8 are characters of their own.
class TPathGlob {
public:
    explicit TPathGlob(std::string pattern);

    // `below`: the path below the walked folder, "a/b", without a trailing "/".
    bool Matches(std::string_view below, bool folder) const;

private:
    std::string pattern_;
    bool wholePath_ = false;
    bool foldersOnly_ = false;
};
