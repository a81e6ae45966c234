// The program's file list worked by the keyboard under a screen reader: the real
// executable, real key presses through the X server, and a real AT-SPI client
// (list_atspi_client.py) that reports the focused cell after each key.
#include "tests/xvfb/ProgramUnderTest.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

namespace {

class MainListKeyboardTest : public test::TProgramUnderTest {};

TEST_F(MainListKeyboardTest, HomeAndEndGoToRowsAndTheWholeRowIsHeard) {
    Aged("alpha.txt", 200 * kDay, "12");
    Aged("beta.txt", 300 * kDay, "");
    Aged("docs/gamma.txt", 400 * kDay, "12345");
    program_.start(QStringLiteral(DORMAVIK_PROGRAM), {});
    ASSERT_TRUE(program_.waitForStarted(30000));
    const QStringList keys = {"End", "Home", "Right", "End", "Up"};
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start("/usr/bin/python3",
                 QStringList{QStringLiteral(QT_TESTCASE_SOURCEDIR "/xvfb/list_atspi_client.py"),
                             QString::number(program_.processId()),
                             QString::fromStdString(tree_.Root()), "3"} +
                     keys);
    ASSERT_TRUE(client.waitForFinished(120000));
    ASSERT_EQ(client.exitCode(), 0);
    std::vector<std::string> read;
    for (const QString& line : QString::fromUtf8(client.readAllStandardOutput()).split('\n')) {
        if (line.startsWith("focus\t")) {
            read.push_back(line.mid(6).toStdString());
        }
    }

    const QString root = QString::fromStdString(tree_.Root()) + "/";
    const QStringList heard[] = {
        {"alpha.txt",
         "Name: alpha.txt, Path: " + root + ", Last Accessed: " + Day(200 * kDay) + ", Size: 2"},
        {"beta.txt",
         "Name: beta.txt, Path: " + root + ", Last Accessed: " + Day(300 * kDay)}, // size 0: ""
        {"gamma.txt", "Name: gamma.txt, Path: " + root +
                          "docs/, Last Accessed: " + Day(400 * kDay) + ", Size: 5"},
    };
    auto at = [&](const QString& key, int row, const QString& selected) {
        return (QStringList{key, QString::number(row), "0"} + heard[row] + QStringList{selected})
            .join('\t')
            .toStdString();
    };
    // On entering the list the first row has the focus, before any row is selected; every
    // key after that moves the focus (and the selection) from row to row, in the first cell.
    const std::vector<std::string> expected = {
        at("-", 0, "0"),     at("End", 2, "1"), at("Home", 0, "1"),
        at("Right", 0, "1"), at("End", 2, "1"), at("Up", 1, "1"),
    };
    EXPECT_EQ(read, expected);
}

} // namespace
