// The program worked by assistive technology: the real executable on the X server, and a
// real AT-SPI client (main_atspi_client.py) that types the folder, starts the search with
// the Search button or from the menu bar, and reads back the window.
#include "tests/xvfb/ProgramUnderTest.h"

#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

class MainAccessibilityTest : public test::TProgramUnderTest {
protected:
    // Starts the program on a tree with two stale files and a new one, lets the client
    // search it (how: "button" or "menu") and returns what the client read, by kind.
    std::map<QString, std::vector<QStringList>> SearchThroughTheClient(const QString& how) {
        Aged("zeta.txt", 400 * kDay, "123");
        Aged("docs/alpha.txt", 200 * kDay, "");
        Aged("docs/new.txt", 0, "new");
        std::map<QString, std::vector<QStringList>> read;
        program_.start(QStringLiteral(DORMAVIK_PROGRAM), {});
        if (!program_.waitForStarted(30000)) {
            ADD_FAILURE() << "the program did not start";
            return read;
        }
        QProcess client;
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start("/usr/bin/python3",
                     {QStringLiteral(QT_TESTCASE_SOURCEDIR "/xvfb/main_atspi_client.py"),
                      QString::number(program_.processId()), QString::fromStdString(tree_.Root()),
                      "2", how});
        if (!client.waitForFinished(120000) || client.exitCode() != 0) {
            ADD_FAILURE() << "the client failed";
            return read;
        }
        for (const QString& line : QString::fromUtf8(client.readAllStandardOutput()).split('\n')) {
            if (!line.isEmpty()) {
                QStringList fields = line.split('\t');
                const QString kind = fields.takeFirst();
                read[kind].push_back(fields);
            }
        }
        return read;
    }
    // The list after the search, as the client reads it.
    std::vector<QStringList> ExpectedRows() const {
        const std::string root = tree_.Root() + "/";
        return {{"0", "alpha.txt", QString::fromStdString(root + "docs/"), Day(200 * kDay), "", ""},
                {"1", "zeta.txt", QString::fromStdString(root), Day(400 * kDay), "3", ""}};
    }
};

TEST_F(MainAccessibilityTest, AClientSearchesAndReadsTheRows) {
    std::map<QString, std::vector<QStringList>> read = SearchThroughTheClient("button");
    ASSERT_FALSE(read["window"].empty());
    EXPECT_EQ(read["window"][0], QStringList{"Dormavik by Tarnwell"});
    EXPECT_EQ(read["label"], (std::vector<QStringList>{
                                 {"Find files not accessed for"}, {"days."}, {"Search From"}}));
    EXPECT_EQ(read["field"],
              (std::vector<QStringList>{{"Find files not accessed for", "120"},
                                        {"Search From", QString::fromStdString(tree_.Root())}}));
    EXPECT_EQ(read["button"], (std::vector<QStringList>{{"Browse..."}, {"Search"}, {"Compress"}}));
    ASSERT_EQ(read["status"].size(), 4u);
    EXPECT_EQ(read["status"][0], (QStringList{"0", "Search done: 2 files listed of 3 examined."}));
    EXPECT_EQ(read["header"], (std::vector<QStringList>{{"0", "Name"},
                                                        {"1", "Path"},
                                                        {"2", "Last Accessed"},
                                                        {"3", "Size"},
                                                        {"4", "Compressed"}}));
    // The menu bar the window draws in its frame, with the items' access keys.
    EXPECT_EQ(read["menu"],
              (std::vector<QStringList>{{"menu bar", "", "", ""},
                                        {"menu item", "File", "Press;ShowMenu", "Alt+F;Alt+F"},
                                        {"menu item", "Help", "Press;ShowMenu", "Alt+H;Alt+H"}}));
    EXPECT_EQ(read["row"], ExpectedRows());
}

TEST_F(MainAccessibilityTest, AClientWorksTheMenuBarSearchThenExit) {
    std::map<QString, std::vector<QStringList>> read = SearchThroughTheClient("menu");
    EXPECT_EQ(read["popup"],
              (std::vector<QStringList>{
                  {"menu item", "Search"}, {"separator", ""}, {"menu item", "Exit"}}));
    EXPECT_EQ(read["row"], ExpectedRows());
    // File, Exit ends the program cleanly, its windows freed while the client listens.
    ASSERT_TRUE(program_.waitForFinished(30000));
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0);
}

TEST_F(MainAccessibilityTest, AClientHearsTheSearchEndsTheBoxAndFindsEverythingNamed) {
    Aged("zeta.txt", 400 * kDay, "123");
    Aged("docs/alpha.txt", 200 * kDay, "");
    Aged("docs/new.txt", 0, "new");
    program_.start(QStringLiteral(DORMAVIK_PROGRAM), {});
    ASSERT_TRUE(program_.waitForStarted(10000));
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start("/usr/bin/python3",
                 {QStringLiteral(QT_TESTCASE_SOURCEDIR "/xvfb/main_events_atspi_client.py"),
                  QString::number(program_.processId()), QString::fromStdString(tree_.Root()),
                  "2"});
    ASSERT_TRUE(client.waitForFinished(180000));
    ASSERT_EQ(client.exitCode(), 0);
    std::map<QString, std::vector<QStringList>> read;
    for (const QString& line : QString::fromUtf8(client.readAllStandardOutput()).split('\n')) {
        if (!line.isEmpty()) {
            QStringList fields = line.split('\t');
            const QString kind = fields.takeFirst();
            read[kind].push_back(fields);
        }
    }
    EXPECT_EQ(read["named"],
              (std::vector<QStringList>{{"table", "Files found"}, {"status bar", "Status"}}));
    // The search's end, once and politely (1), from the status bar; then the pass's.
    ASSERT_GE(read["announced"].size(), 1u);
    EXPECT_EQ(read["announced"][0], (QStringList{"1", "status bar", "Status",
                                                 "Search done: 2 files listed of 3 examined."}));
    ASSERT_EQ(read["announced"].size(), 2u);
    EXPECT_TRUE(read["announced"][1][3].startsWith("Compression "))
        << read["announced"][1][3].toStdString();
    // The box that tells how the pass went shows as an alert (a warning) or a dialog (an
    // information), its text as its description.
    ASSERT_EQ(read["shown"].size(), 1u);
    const QStringList box = read["shown"][0];
    ASSERT_EQ(box.size(), 3);
    if (box[1] == "Warning") {
        EXPECT_EQ(box[0], "alert");
        EXPECT_TRUE(box[2].startsWith(QString::fromStdString(tree_.Root()) +
                                      "/docs/alpha.txt Could Not Be Compressed.\\n"))
            << box[2].toStdString();
    } else {
        EXPECT_EQ(box[1], "Information");
        EXPECT_EQ(box[0], "dialog");
        EXPECT_TRUE(box[2].startsWith("Compressed ")) << box[2].toStdString();
    }
    // Shown and made the active window, so a screen reader reads it out.
    const std::vector<QStringList>& activated = read["activated"];
    EXPECT_NE(std::find(activated.begin(), activated.end(), QStringList{box[0], box[1]}),
              activated.end());
    // The picker's tree, named, with its column named too.
    EXPECT_EQ(read["tree"], (std::vector<QStringList>{{"tree", "Folders", "Folder"}}));
}

} // namespace
