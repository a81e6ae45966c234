/*
 * Holds the application object's pointer without owning it, and splits hints at the first bar:
 * "Open|Opens a file" gives "Open" as short and "Opens a file" as long.
 */
#include "platform/vcl/AppServices.h"

namespace vcl {

namespace {

IApplicationServices* services = nullptr;

} // namespace

IApplicationServices* AppServices() noexcept {
    return services;
}

void SetAppServices(IApplicationServices* value) noexcept {
    services = value;
}

QString GetLongHint(const QString& hint) {
    const auto bar = hint.indexOf('|');
    return bar < 0 ? hint : hint.mid(bar + 1);
}

QString GetShortHint(const QString& hint) {
    const auto bar = hint.indexOf('|');
    return bar < 0 ? hint : hint.left(bar);
}

} // namespace vcl
