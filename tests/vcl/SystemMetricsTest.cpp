#include "platform/vcl/SystemMetrics.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

using namespace vcl;

TEST(SystemMetrics, ClassicMetrics) {
    struct Case {
        // The last entry is an index that is not defined, which must give 0.
        int index, value;
    } cases[] = {{SM_CXFRAME, 4},    {SM_CYFRAME, 4},      {SM_CXDLGFRAME, 3}, {SM_CYDLGFRAME, 3},
                 {SM_CYCAPTION, 19}, {SM_CYSMCAPTION, 15}, {SM_CXICON, 32},    {SM_CYICON, 32},
                 {SM_CYMENU, 19},    {SM_CXSMICON, 16},    {12345, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(GetSystemMetrics(c.index), c.value) << c.index;
    }
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
}

TEST(SystemMetrics, CaptionColoursFollowThePalette) {
    const QPalette saved = QGuiApplication::palette();
    QPalette p = saved;
    p.setColor(QPalette::Active, QPalette::Highlight, QColor(10, 20, 200));
    p.setColor(QPalette::Inactive, QPalette::Highlight, QColor(90, 90, 90));
    QGuiApplication::setPalette(p);
    EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), RGB(10, 20, 200));
    EXPECT_EQ(GetSysColor(COLOR_INACTIVECAPTION), RGB(90, 90, 90));

    // A theme without an inactive selection colour: its disabled one.
    p.setColor(QPalette::Inactive, QPalette::Highlight, QColor(10, 20, 200));
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(140, 140, 140));
    QGuiApplication::setPalette(p);
    EXPECT_EQ(GetSysColor(COLOR_INACTIVECAPTION), RGB(140, 140, 140));

    // A colour set this way wins over the palette. The unknown index 99 is not stored and still
    // reads as the grey 192, 192, 192.
    SetSysColors({{COLOR_ACTIVECAPTION, RGB(1, 1, 1)}, {99, RGB(2, 2, 2)}});
    EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), RGB(1, 1, 1));
    EXPECT_EQ(GetSysColor(99), RGB(192, 192, 192));
    // Setting a palette also discards the override: the colour is the saved highlight again, not
    // RGB(1, 1, 1).
    QGuiApplication::setPalette(saved);
    EXPECT_EQ(GetSysQColor(COLOR_ACTIVECAPTION),
              saved.color(QPalette::Active, QPalette::Highlight));
}

TEST(SystemMetrics, NonClientFontsFitTheBars) {
    TNonClientMetrics m;
    ASSERT_TRUE(GetNonClientMetrics(m));
    EXPECT_TRUE(m.CaptionFont.bold());
    // One pixel of the bar is kept free: a caption 19 high allows a font height of at most 18, and
    // a small one of 15 at most 14.
    EXPECT_LE(QFontMetrics(m.CaptionFont).height(), GetSystemMetrics(SM_CYCAPTION) - 1);
    EXPECT_LE(QFontMetrics(m.SmCaptionFont).height(), GetSystemMetrics(SM_CYSMCAPTION) - 1);
    SetNonClientMetricsAvailable(false);
    TNonClientMetrics none;
    // The marker family shows that a failed call leaves the caller's structure as it was.
    none.CaptionFont = QFont("Marker");
    EXPECT_FALSE(GetNonClientMetrics(none));
    EXPECT_EQ(none.CaptionFont.family(), "Marker");
    SetNonClientMetricsAvailable(true);
}

} // namespace
