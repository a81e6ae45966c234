// The main of the Windows test programs: the Core application only, as the command line
// has (the window program's tests come with its Windows pieces).
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
