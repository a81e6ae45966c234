/*
 * Builds a label's caption from the version resource of the running executable. The property
 * setters store a changed value and lead to RefreshCaption, where BuildVersionText loads the block
 * and hands it to FlagsText or StringValue. Those two return either the value or a message text,
 * so the caption code needs no separate error path. Building a caption can also change state,
 * since StringValue replaces a "-1" in langCharset_ by the table it found.
 */
#include "controls/TZelVerLabelSrc.h"

#include "platform/os/VersionInfo.h"
#include "platform/rtl/FileNameText.h"
#include "platform/vcl/Application.h"

#include <QCoreApplication>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Indexed by the numeric value of TVersionResources, so the rows must stay in the enumeration's
// order: vrFileVersion is 2 and finds "FileVersion".
constexpr TVersionLabel::TMemberRow kMembers[] = {
    {"CompanyName", "Company Name:"},
    {"FileDescription", "File Description:"},
    {"FileVersion", "File Version:"},
    {"InternalName", "Internal Name:"},
    {"LegalCopyright", "Legal Copyright:"},
    {"OriginalFilename", "Original Filename:"},
    {"ProductName", "Product Name:"},
    {"ProductVersion", "Product Version:"},
    {"Comments", "Comments:"},
    {"Flags", "Flags:"},
};

const QString kNoDesignInfo = QStringLiteral("< No design info >");
const QString kNoData = QStringLiteral("< No Data Available >");
// Stands for several failures: the block cannot be loaded, its fixed record is absent or too
// short, or the requested string is not in the table.
const QString kErrorVersion = QStringLiteral("< Error retrieving version info >");
const QString kErrorTranslation = QStringLiteral("< Error retrieving translation info >");
const QString kNoVersionInfo = QStringLiteral("< No Version Info >");

std::string ExecutablePath() {
    const QString path = vcl::Application != nullptr ? vcl::Application->ExeName()
                                                     : QCoreApplication::applicationFilePath();
    return vcl::FileNameBytes(path);
}

} // namespace

const TVersionLabel::TMemberRow& TVersionLabel::MemberRow(TVersionResources member) {
    const auto index = static_cast<std::size_t>(member);
    // The enumeration's underlying type is unsigned, so an upper bound is the only check needed.
    if (index >= std::size(kMembers)) {
        throw vcl::Exception(QStringLiteral("Invalid version resource %1").arg(index));
    }
    return kMembers[index];
}

TVersionLabel::TVersionLabel(vcl::TComponent* AOwner) : vcl::TCustomLabel(AOwner) {
    SetWordWrap(false);
    SetTransparent(true);
    SetAutoSize(true);
    // The captions built from here on are provisional, because the key stays empty until
    // SetVersionResource, the last call, installs it with its prefix.
    SetShowInfoPrefix(true);
    SetLangCharset(QStringLiteral("-1"));
    SetVersionResource(vrFileVersion);
}

TVersionLabel::~TVersionLabel() = default;

void TVersionLabel::SetVersionResource(TVersionResources value) {
    // Looked up first, so that an invalid member throws before anything has changed.
    const TMemberRow& row = MemberRow(value);
    // Stored before the key and prefix, because the captions built by the next two calls read it
    // to choose between the flags and a string.
    versionResource_ = value;
    // The key goes first because a new key overwrites the prefix with itself; the next call then
    // puts the member's own prefix in place. Choosing vrComments passes through "Comments" and
    // ends with "Comments:", so the caption may be built twice.
    SetVersionResourceKey(QString::fromLatin1(row.Key));
    SetInfoPrefix(QString::fromLatin1(row.Prefix));
}

void TVersionLabel::SetVersionResourceKey(const QString& value) {
    if (value == versionResourceKey_) {
        return;
    }
    versionResourceKey_ = value;
    SetInfoPrefix(value);
}

void TVersionLabel::SetInfoPrefix(const QString& value) {
    if (value == infoPrefix_) {
        return;
    }
    infoPrefix_ = value;
    RefreshCaption();
}

void TVersionLabel::SetShowInfoPrefix(bool value) {
    if (value == showInfoPrefix_) {
        return;
    }
    showInfoPrefix_ = value;
    RefreshCaption();
}

void TVersionLabel::SetLangCharset(const QString& value) {
    if (value == langCharset_) {
        return;
    }
    langCharset_ = value;
    RefreshCaption();
}

void TVersionLabel::RefreshCaption() {
    vcl::TCustomLabel::SetCaption(BuildVersionText());
}

QString TVersionLabel::BuildVersionText() {
    QString body;
    if (Designing()) {
        body = kNoDesignInfo;
    } else {
        const std::string path = ExecutablePath();
        const std::uint32_t size = os::GetFileVersionInfoSize(path);
        if (size == 0) {
            body = kNoData;
        } else {
            // Read afresh every time: nothing is kept between captions.
            std::vector<std::byte> buffer(std::size_t{size} + 1);
            if (!os::GetFileVersionInfo(path, size, buffer.data())) {
                body = kErrorVersion;
            } else {
                // The span leaves out the buffer's extra zero byte, so queries see only the real
                // block size.
                const std::span<const std::byte> block(buffer.data(), size);
                body = versionResource_ == vrFlags ? FlagsText(block) : StringValue(block);
            }
        }
    }
    // Messages get the prefix too, as in "File Version: < No Data Available >".
    return showInfoPrefix_ ? infoPrefix_ + QLatin1Char(' ') + body : body;
}

QString TVersionLabel::FlagsText(std::span<const std::byte> block) const {
    const void* value = nullptr;
    std::uint32_t length = 0;
    if (!os::VerQueryValue(block, "\\", value, length)) {
        return kErrorVersion;
    }
    if (length <= 1) {
        return QString();
    }
    // A fixed record too short to hold the flags word cannot be read.
    if (length < os::kFileFlagsOffset + sizeof(std::uint32_t)) {
        return kErrorVersion;
    }
    std::uint32_t flags = 0;
    // Copied bytewise, so the read does not depend on how the record is aligned in the buffer.
    std::memcpy(&flags, static_cast<const unsigned char*>(value) + os::kFileFlagsOffset,
                sizeof flags);
    static constexpr struct {
        std::uint32_t bit;
        const char* text;
    } kFlagTexts[] = {
        {os::VS_FF_DEBUG, ", Debug Build"},         {os::VS_FF_PRERELEASE, ", Pre-Release Build"},
        {os::VS_FF_PATCHED, ", Patched Build"},     {os::VS_FF_PRIVATEBUILD, ", Private Build"},
        {os::VS_FF_INFOINFERRED, ", InfoInferred"}, {os::VS_FF_SPECIALBUILD, ", Special Build"},
    };
    QString text;
    for (const auto& f : kFlagTexts) {
        if ((flags & f.bit) != 0) {
            text += QLatin1String(f.text);
        }
    }
    // Each text brings its own comma and blank, so only the first pair has to go: ", Debug Build,
    // Pre-Release Build" becomes "Debug Build, Pre-Release Build". With no known flag set, the
    // text stays empty.
    if (text.startsWith(QLatin1Char(','))) {
        text.remove(0, 2);
    }
    return text;
}

QString TVersionLabel::StringValue(std::span<const std::byte> block) {
    const void* value = nullptr;
    std::uint32_t length = 0;
    if (langCharset_ == QLatin1String("-1")) {
        // One entry is two 16-bit words, so fewer than four bytes cannot hold a translation.
        if (!os::VerQueryValue(block, "\\VarFileInfo\\Translation", value, length) || length < 4) {
            return kErrorTranslation;
        }
        unsigned char entry[4];
        std::memcpy(entry, value, sizeof entry);
        // The words are little-endian and are assembled byte by byte, whatever the host's order.
        // The bytes 09 04 E4 04 give 0x0409 and 0x04E4, hence "040904E4".
        const unsigned language = entry[0] | (unsigned{entry[1]} << 8);
        const unsigned codePage = entry[2] | (unsigned{entry[3]} << 8);
        // Stored in the field itself: the caption being made is already the right one.
        langCharset_ = QStringLiteral("%1%2")
                           .arg(language, 4, 16, QLatin1Char('0'))
                           .arg(codePage, 4, 16, QLatin1Char('0'))
                           .toUpper();
    }
    // For that table and the file version, the path is \StringFileInfo\040904E4\FileVersion.
    const QString subBlock = QStringLiteral("\\StringFileInfo\\") + langCharset_ +
                             QLatin1Char('\\') + versionResourceKey_;
    const std::string path = subBlock.toStdString();
    if (!os::VerQueryValue(block, path, value, length)) {
        return kErrorVersion;
    }
    // A length of one leaves room for the terminator alone, so it counts as no value.
    if (length <= 1) {
        return kNoVersionInfo;
    }
    // The length of a string value counts UTF-16 units, so the copy multiplies it by the unit
    // size. It may include the terminator, and the text is therefore cut at the first null: the
    // four units of "1.2" plus null become three characters.
    std::u16string text(length, u'\0');
    std::memcpy(text.data(), value, std::size_t{length} * sizeof(char16_t));
    const std::size_t end = text.find(u'\0');
    if (end != std::u16string::npos) {
        text.resize(end);
    }
    return QString::fromStdU16String(text);
}
