#include "platform/os/windows/WinPath.h"
#include "platform/rtl/FileNameText.h"

namespace vcl {

// QString is UTF-16 as the system's wide strings are; the WTF-8 conversion keeps an
// unpaired surrogate, which QString::toUtf8 would replace.
std::string FileNameBytes(const QString& text) {
    return os::BytesFromWide(std::wstring_view(reinterpret_cast<const wchar_t*>(text.utf16()),
                                               static_cast<std::size_t>(text.size())));
}

QString FileNameText(std::string_view bytes) {
    const std::wstring wide = os::WideFromBytes(bytes);
    return QString::fromWCharArray(wide.data(), static_cast<qsizetype>(wide.size()));
}

} // namespace vcl
