// The main of the window program's Windows tests: a real QApplication on the system's
// own window platform (under Wine, in the session's X server).
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
