/*
 * Pins how colour values are packed, red lowest and blue highest, and how they convert to and from
 * QColor.
 */
#include "platform/vcl/Colors.h"

#include <gtest/gtest.h>

namespace {

using namespace vcl;

TEST(Colors, ColoursKeepRedInTheLowestByte) {
    EXPECT_EQ(RGB(1, 2, 3), 0x00030201u);
    EXPECT_EQ(GetRValue(0x00030201u), 1u);
    EXPECT_EQ(GetGValue(0x00030201u), 2u);
    EXPECT_EQ(GetBValue(0x00030201u), 3u);
    EXPECT_EQ(ColorToQColor(RGB(10, 20, 30)), QColor(10, 20, 30));
    EXPECT_EQ(QColorToColor(QColor(10, 20, 30)), RGB(10, 20, 30));
    // A colour held as HSV is converted to its RGB parts first.
    EXPECT_EQ(QColorToColor(QColor::fromHsv(240, 255, 128)), RGB(0, 0, 128));
}

} // namespace
