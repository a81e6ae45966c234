// `cmake --install` puts the program, its menu entry and its icon where a Linux desktop
// looks for them.
#include "tests/support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

TEST(MainInstallTest, ProgramMenuEntryAndIconsGoToTheDesktopsPlaces) {
    // The tests are built in <build>/tests.
    const QString build = QFileInfo(QStringLiteral(QT_TESTCASE_BUILDDIR)).absolutePath();
    test::TTempTree prefix;
    const QString root = QString::fromStdString(prefix.Root());
    QProcess install;
    // Error output joins the normal output, so the readAll in the failure message below shows
    // both.
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start("cmake", {"--install", build, "--prefix", root});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    const QFileInfo program(root + "/bin/dormavik");
    EXPECT_TRUE(program.isExecutable());

    const QString entry = root + "/share/applications/dormavik.desktop";
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    for (const char* wanted : {"[Desktop Entry]", "Type=Application", "Name=Dormavik",
                               "Exec=dormavik", "Icon=dormavik", "Terminal=false"}) {
        // Whole lines are compared, so an entry with anything added before or after the wanted
        // text does not count.
        EXPECT_TRUE(lines.contains(QString::fromLatin1(wanted))) << wanted;
    }
    // The validator is an optional tool; where it is not installed, only the lines above are
    // checked.
    if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start("desktop-file-validate", {entry});
        ASSERT_TRUE(validate.waitForFinished(30000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
    }

    // The icon theme's layout: one picture of the right size per folder, and the drawing.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        // arg replaces both %1 marks, so 16 gives the folder 16x16.
        const QString path =
            root + QStringLiteral("/share/icons/hicolor/%1x%1/apps/dormavik.png").arg(size);
        const QImage icon(path);
        // A missing file and one that cannot be decoded both give a null image. The size is then
        // read from the picture itself, so a picture put in the wrong folder is noticed.
        ASSERT_FALSE(icon.isNull()) << path.toStdString();
        EXPECT_EQ(icon.size(), QSize(size, size)) << path.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(root + "/share/icons/hicolor/scalable/apps/dormavik.svg"));
}

} // namespace
