// A label that shows one field of the running program's version block, optionally after
// a prefix. Its caption is never typed in: each change of one of its own properties
// reads the block again and recomputes the text; a value that cannot be had shows as a
// bracketed message in its place.
#pragma once

#include "platform/vcl/Labels.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <span>

enum TVersionResources : std::uint8_t {
    vrCompanyName,
    vrFileDescription,
    vrFileVersion,
    vrInternalName,
    vrLegalCopyright,
    vrOriginalFilename,
    vrProductName,
    vrProductVersion,
    vrComments,
    vrFlags,
};

class TVersionLabel : public vcl::TCustomLabel {
public:
    // The string-table key and the default prefix that choosing a member installs.
    struct TMemberRow {
        const char* Key;
        const char* Prefix;
    };
    // Throws vcl::Exception for a value outside the enumeration.
    static const TMemberRow& MemberRow(TVersionResources member);

    explicit TVersionLabel(vcl::TComponent* AOwner);
    ~TVersionLabel() override;

    // Not compared: every assignment installs the member's key, then its prefix.
    TVersionResources VersionResource() const noexcept { return versionResource_; }
    void SetVersionResource(TVersionResources value);
    // A new key also becomes the prefix.
    const QString& VersionResourceKey() const noexcept { return versionResourceKey_; }
    void SetVersionResourceKey(const QString& value);
    const QString& InfoPrefix() const noexcept { return infoPrefix_; }
    void SetInfoPrefix(const QString& value);
    bool ShowInfoPrefix() const noexcept { return showInfoPrefix_; }
    void SetShowInfoPrefix(bool value);
    // Eight hex digits naming the string table (language, then code page), or "-1" for
    // the first entry of the translation list, which the label then stores in its place.
    const QString& LangCharset() const noexcept { return langCharset_; }
    void SetLangCharset(const QString& value);

    // Sets the caption to BuildVersionText().
    void RefreshCaption();
    // Reads the program's block afresh and makes the text.
    QString BuildVersionText();

private:
    // The text follows the properties; it is never set from outside.
    using vcl::TCustomLabel::SetCaption;

    QString FlagsText(std::span<const std::byte> block) const;
    QString StringValue(std::span<const std::byte> block);

    TVersionResources versionResource_ = vrCompanyName;
    QString infoPrefix_;
    bool showInfoPrefix_ = false;
    QString versionResourceKey_;
    QString langCharset_;
};
