#include "platform/vcl/DesignFonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <limits>

namespace vcl {

namespace {

// The classic 8-point interface face sets this text 123 pixels wide; the stored designs
// place their controls for that width.
constexpr const char* kClassicSample = "Find files not accessed for";
constexpr double kClassicSampleWidth = 123.0;
constexpr double kClassicSampleHeight = 11.0;

int PointsFor(int height) {
    // Character height in pixels at 96 dpi: -11 is 8.25 points, shown as 8.
    return std::max(1, static_cast<int>(std::lround(-height * 72.0 / 96.0)));
}

// The desktop's own face when it fits the classic metrics, otherwise the first installed
// sans-serif face that does, so that fixed layouts do not clip their texts.
QString InterfaceFamily(int points, double allowedWidth) {
    QStringList candidates{QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(),
                           QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                           QStringLiteral("DejaVu Sans Condensed")};
    const QStringList installed = QFontDatabase::families();
    QString narrowest;
    int narrowestWidth = std::numeric_limits<int>::max();
    for (const QString& family : candidates) {
        if (family != candidates.front() && !installed.contains(family, Qt::CaseInsensitive)) {
            continue;
        }
        QFont f(family);
        f.setPointSize(points);
        const int width = QFontMetrics(f).horizontalAdvance(QLatin1String(kClassicSample));
        if (width <= allowedWidth) {
            return family;
        }
        if (width < narrowestWidth) {
            narrowestWidth = width;
            narrowest = family;
        }
    }
    return narrowest;
}

} // namespace

QFont DesignFont(const QString& name, int height, bool bold) {
    static const std::array<const char*, 8> kInterfaceFaces = {
        "MS Sans Serif", "Microsoft Sans Serif",
        "MS Shell Dlg",  "MS Shell Dlg 2",
        "Tahoma",        "Segoe UI",
        "Arial",         "System"};
    QFont f;
    const bool ui = std::any_of(kInterfaceFaces.begin(), kInterfaceFaces.end(), [&](const char* n) {
        return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0;
    });
    if (ui) {
        f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        if (height < 0) {
            // A little slack: hinting differs from face to face.
            const double allowed = kClassicSampleWidth * -height / kClassicSampleHeight * 1.05;
            f.setFamily(InterfaceFamily(PointsFor(height), allowed));
        }
    } else {
        f.setFamily(name);
        f.setStyleHint(QFont::SansSerif);
    }
    if (height < 0) {
        f.setPointSize(PointsFor(height));
    } else if (height > 0) {
        f.setPixelSize(height);
    }
    f.setBold(bold);
    return f;
}

} // namespace vcl
