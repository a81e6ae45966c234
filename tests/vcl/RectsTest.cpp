/*
 * Checks TRect's sizes, point tests, QRect conversion, resizing and moving, with right and bottom
 * edges excluded.
 */
#include "platform/vcl/Rects.h"

#include <gtest/gtest.h>

namespace {

using namespace vcl;

TEST(Rects, RectanglesEndJustOutside) {
    TRect r{10, 20, 30, 50};
    EXPECT_EQ(r.Width(), 20);
    EXPECT_EQ(r.Height(), 30);
    EXPECT_TRUE(r.Contains(10, 20));
    EXPECT_FALSE(r.Contains(30, 20));
    EXPECT_EQ(r.ToQRect(), QRect(10, 20, 20, 30));
    EXPECT_EQ(TRect::FromQRect(QRect(10, 20, 20, 30)), r);
    // Negative amounts shrink both sides: 10 + 2 = 12, 30 - 2 = 28.
    r.Inflate(-2, -3);
    EXPECT_EQ(r, (TRect{12, 23, 28, 47}));
    r.Offset(-12, 1);
    EXPECT_EQ(r, (TRect{0, 24, 16, 48}));
    EXPECT_TRUE((TRect{5, 5, 5, 9}).IsEmpty());
}

} // namespace
