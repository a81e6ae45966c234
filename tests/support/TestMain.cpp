// One main for every test executable: a real QApplication on the platform CTest chose
// (offscreen for most folders, xcb under Xvfb for tests/xvfb).
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
