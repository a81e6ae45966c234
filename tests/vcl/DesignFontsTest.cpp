#include "platform/vcl/DesignFonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

using namespace vcl;

TEST(DesignFonts, DesignFontsMapToTheDesktop) {
    struct Case {
        const char* name;
        int height;
        int points;
    } cases[] = {{"MS Sans Serif", -11, 8}, {"Tahoma", -13, 10}, {"ms sans serif", -16, 12}};
    for (const Case& c : cases) {
        const QFont f = DesignFont(c.name, c.height);
        EXPECT_EQ(f.pointSize(), c.points) << c.name;
    }
    EXPECT_EQ(DesignFont("Courier New", -13).family(), "Courier New");
    EXPECT_TRUE(DesignFont("MS Sans Serif", -11, true).bold());
    EXPECT_EQ(DesignFont("MS Sans Serif", 13).pixelSize(), 13);
}

TEST(DesignFonts, InterfaceFontFitsTheClassicLayout) {
    // The classic face sets this label 123 pixels wide; the main window puts the day field
    // 136 pixels to the right of the label's left edge.
    const QFont f = DesignFont("MS Sans Serif", -11);
    const int width = QFontMetrics(f).horizontalAdvance("Find files not accessed for");
    // scripts/install-deps puts a narrow face on every machine (fonts-dejavu-extra).
    EXPECT_LE(width, 130) << f.family().toStdString();
    const QString desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    QFont desktopFont(desktop);
    desktopFont.setPointSize(8);
    if (QFontMetrics(desktopFont).horizontalAdvance("Find files not accessed for") <= 129) {
        EXPECT_EQ(f.family(), desktop) << "a desktop face that fits is kept";
    }
}

} // namespace
