/*
 * Checks a registry-like store that lives in one text file under the user's config folder.
 * TRegistry opens keys and reads or writes typed values, TRegistryData parses and writes the text,
 * and TRegistryFile loads it. Tests plant a file or write through one TRegistry, then read through
 * another or look at the bytes, mode and inode on disk. The rules they hold are that damaged or
 * write-protected files are never overwritten, that a file is replaced whole, and that a symbolic
 * link stays a link.
 */
#include "platform/rtl/Registry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace vcl;

namespace {

// The leading backslash makes the path start at the root, so it names the same key whatever key is
// open.
const QString kKey = "\\Software\\Tarnwell\\Dormavik";

// A private config folder for the test: XDG_CONFIG_HOME points at a temporary folder.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The old value is copied, because the pointer from getenv may no longer be valid once
        // setenv has changed the variable.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
            saved_ = old;
        }
        ::setenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit().constData(), 1);
    }
    void TearDown() override {
        // An empty saved_ means that the variable did not exist, so it is removed again and not
        // left as an empty text.
        if (saved_) {
            ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
    }

    // Must name the same folder as MakeRegistry, or the tests would look at a file the store never
    // touches.
    QString filePath() const { return dir_.path() + "/Tarnwell/Dormavik/registry.reg"; }
    // A missing file and an empty one both give an empty result; tests that care about the
    // difference ask QFile::exists.
    QByteArray fileText() const {
        QFile f(filePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Replaces the whole content. The file is closed when f goes out of scope, so the bytes are
    // there for the next reader on return.
    void plant(const QByteArray& text) const {
        QDir().mkpath(dir_.path() + "/Tarnwell/Dormavik");
        QFile f(filePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    QTemporaryDir dir_;
    std::optional<std::string> saved_;
};

// A new object for each call: what it reads has reached the disk and is not just held in memory by
// an earlier one.
TRegistry MakeRegistry() {
    return TRegistry("Tarnwell/Dormavik");
}

} // namespace

TEST_F(RegistryTest, FileLivesInTheConfigFolder) {
    EXPECT_EQ(TRegistry("Tarnwell/Dormavik").FileName(), filePath().toStdString());
    // The folder cannot climb out of the config folder.
    EXPECT_EQ(TRegistry("../../etc/x").FileName(),
              (dir_.path() + "/etc/x/registry.reg").toStdString());
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules say.
    const char* home = std::getenv("HOME");
    // Copied before HOME is changed, and put back at the end of this test, since TearDown only
    // looks after XDG_CONFIG_HOME.
    const std::optional<std::string> savedHome =
        home != nullptr ? std::optional<std::string>(home) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", "relative/dir", 1);
    ::setenv("HOME", "/home/someone", 1);
    // EXPECT and not ASSERT, as a failed ASSERT would return before HOME is put back.
    EXPECT_EQ(TRegistry("A").FileName(), "/home/someone/.config/A/registry.reg");
    if (savedHome) {
        ::setenv("HOME", savedHome->c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
}

TEST_F(RegistryTest, RoundTripKeepsTypesInReadableText) {
    {
        // The writing object is gone at the end of this block, so the reads further down must come
        // from the file.
        TRegistry reg = MakeRegistry();
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteBool("WindowMaximised", false);
        reg.WriteInteger("Top", 25);
        reg.WriteInteger("Left", -7);
        reg.WriteInteger("Width", 2147483647);
        reg.WriteString("Note", "a \"quoted\" \\ path");
        reg.CloseKey();
    }
    TRegistry reg = MakeRegistry();
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    EXPECT_FALSE(reg.ReadBool("WindowMaximised"));
    EXPECT_EQ(reg.ReadInteger("Top"), 25);
    EXPECT_EQ(reg.ReadInteger("Left"), -7);
    EXPECT_EQ(reg.ReadInteger("Width"), 2147483647);
    EXPECT_EQ(reg.ReadString("Note"), "a \"quoted\" \\ path");

    const QByteArray text = fileText();
    EXPECT_TRUE(text.startsWith("Windows Registry Editor Version 5.00\n")) << text.constData();
    // A parent with nothing of its own is implied by its child, not written.
    EXPECT_FALSE(text.contains("\n[HKEY_CURRENT_USER\\Software]\n"));
    // An integer is written as the eight hex digits of its 32 bits: 25 is 00000019, and -7 is 2^32
    // - 7, fffffff9. The values stand in the order they were written, and a quote or backslash
    // inside a string gets a backslash in front.
    EXPECT_TRUE(text.contains("\n[HKEY_CURRENT_USER\\Software\\Tarnwell\\Dormavik]\n"
                              "\"WindowMaximised\"=dword:00000000\n"
                              "\"Top\"=dword:00000019\n"
                              "\"Left\"=dword:fffffff9\n"
                              "\"Width\"=dword:7fffffff\n"
                              "\"Note\"=\"a \\\"quoted\\\" \\\\ path\"\n"))
        << text.constData();
    struct stat st {};
    ASSERT_EQ(::stat(filePath().toLocal8Bit().constData(), &st), 0);
    // Only the owner may read or write the settings.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(QFile::exists(filePath() + ".tmp"));
}

TEST_F(RegistryTest, FirstOpenMakesAnEmptyKey) {
    TRegistry reg = MakeRegistry();
    EXPECT_FALSE(reg.KeyExists(kKey));
    // Without create a missing key is a plain false, not an exception, and no key is open
    // afterwards.
    EXPECT_FALSE(reg.OpenKey(kKey, false));
    EXPECT_FALSE(reg.HasCurrentKey());
    EXPECT_FALSE(QFile::exists(filePath())) << "opening without create writes nothing";
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    // The path is given without the root's name and without a leading backslash.
    EXPECT_EQ(reg.CurrentPath(), "Software\\Tarnwell\\Dormavik");
    EXPECT_TRUE(reg.KeyExists(kKey));
    // The key exists but holds nothing. Reading a missing value raises and gives no 0 or false, so
    // callers must ask ValueExists first or catch the exception.
    EXPECT_FALSE(reg.ValueExists("Top"));
    EXPECT_THROW(reg.ReadInteger("Top"), ERegistryException);
    EXPECT_THROW(reg.ReadBool("WindowMaximised"), ERegistryException);
}

TEST_F(RegistryTest, ReadsOfTheWrongKindRaise) {
    // hex(4) is the dword type spelled as bytes, lowest first, so 19,00,00,00 is 25. It reads as
    // an integer only with exactly four bytes: Wide has five and Short has two. Binary has four
    // fitting bytes but another type, which is refused as well.
    plant("Windows Registry Editor Version 5.00\n\n"
          "[HKEY_CURRENT_USER\\Software\\Tarnwell\\Dormavik]\n"
          "\"Text\"=\"25\"\n"
          "\"Wide\"=hex(4):19,00,00,00,00\n"
          "\"Short\"=hex(4):19,00\n"
          "\"Qword\"=hex(b):19,00,00,00,00,00,00,00\n"
          "\"Binary\"=hex:19,00,00,00\n"
          "\"Exact\"=hex(4):19,00,00,00\n"
          "\"Upper\"=dword:FFFFFFFE\n");
    TRegistry reg = MakeRegistry();
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    for (const char* name : {"Missing", "Text", "Wide", "Short", "Qword", "Binary"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(reg.ReadInteger(name), ERegistryException);
        EXPECT_THROW(reg.ReadBool(name), ERegistryException);
    }
    EXPECT_EQ(reg.ReadInteger("Exact"), 25);
    // The 32 bits are read as a signed number: FFFFFFFE is 2^32 - 2, so -2. Upper-case hex digits
    // are accepted.
    EXPECT_EQ(reg.ReadInteger("Upper"), -2);
    // A bool is an integer that is not 0, so -2 counts as true.
    EXPECT_TRUE(reg.ReadBool("Upper"));
    EXPECT_EQ(reg.ReadString("Text"), "25");
    // Numbers are not turned into text on reading, just as the text "25" above is not read as a
    // number.
    EXPECT_THROW(reg.ReadString("Exact"), ERegistryException);
}

TEST_F(RegistryTest, NoOpenKeyRaisesOnReadAndWrite) {
    TRegistry reg = MakeRegistry();
    EXPECT_THROW(reg.ReadInteger("Top"), ERegistryException);
    EXPECT_THROW(reg.WriteInteger("Top", 1), ERegistryException);
    EXPECT_THROW(reg.WriteBool("WindowMaximised", true), ERegistryException);
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    // After CloseKey a write raises just as it does before the first OpenKey.
    reg.CloseKey();
    EXPECT_THROW(reg.WriteInteger("Top", 1), ERegistryException);
}

TEST_F(RegistryTest, LeadingBackslashMeansFromTheRoot) {
    TRegistry reg = MakeRegistry();
    ASSERT_TRUE(reg.OpenKey("Software", true)); // nothing open: from the root
    EXPECT_EQ(reg.CurrentPath(), "Software");
    ASSERT_TRUE(reg.OpenKey("Tarnwell", true)); // relative to the open key
    EXPECT_EQ(reg.CurrentPath(), "Software\\Tarnwell");
    ASSERT_TRUE(reg.OpenKey("\\Other\\Place", true));
    EXPECT_EQ(reg.CurrentPath(), "Other\\Place");
    // Opening a key elsewhere leaves the keys made earlier in place.
    EXPECT_TRUE(reg.KeyExists("\\Software\\Tarnwell"));
    // A path from the root must not be appended to the key that was open.
    EXPECT_FALSE(reg.KeyExists("\\Other\\Place\\Software"));
    // Invalid names fail and keep the open key.
    for (const char* bad : {"a\\\\b", "\\\\x", "line\nbreak"}) {
        // An empty name between or before backslashes is refused, and so is a line break, which
        // would split the key's line in the file. The result is false even with create on.
        SCOPED_TRACE(bad);
        EXPECT_FALSE(reg.OpenKey(bad, true));
        EXPECT_EQ(reg.CurrentPath(), "Other\\Place");
    }
    // A single key name of 256 characters is too long.
    EXPECT_FALSE(reg.OpenKey(QString(256, 'k'), true));
    // A lone backslash opens the root itself. The current path is then empty although a key is
    // open, so an empty path does not tell that none is.
    ASSERT_TRUE(reg.OpenKey("\\", false));
    EXPECT_EQ(reg.CurrentPath(), "");
    reg.WriteInteger("AtRoot", 3);
    EXPECT_TRUE(fileText().contains("\n[HKEY_CURRENT_USER]\n\"AtRoot\"=dword:00000003\n"));
}

TEST_F(RegistryTest, NamesAreCaseInsensitive) {
    TRegistry reg = MakeRegistry();
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteInteger("Top", 10);
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\tarnwell\\DORMAVIK", false));
    EXPECT_EQ(reg.ReadInteger("tOP"), 10);
    // Finds the value whatever the case of its name and changes it in place: one dword stays in
    // the file, under the first spelling "Top", with 11 as 0000000b.
    reg.WriteInteger("TOP", 11);
    const QByteArray text = fileText();
    EXPECT_EQ(text.count("dword:"), 1) << text.constData();
    // Opening the key with other capitals did not rename it.
    EXPECT_TRUE(text.contains("[HKEY_CURRENT_USER\\Software\\Tarnwell\\Dormavik]"));
    EXPECT_TRUE(text.contains("\"Top\"=dword:0000000b"));
}

TEST_F(RegistryTest, AnotherRootClosesTheKey) {
    TRegistry reg = MakeRegistry();
    EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    // Only a change to a different root closes the open key.
    reg.SetRootKey(HKEY_CURRENT_USER);
    EXPECT_TRUE(reg.HasCurrentKey()) << "the same root keeps the key";
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(reg.HasCurrentKey());
    // The other root can be selected but not opened, so create does not help, and the write that
    // follows raises for want of an open key.
    EXPECT_FALSE(reg.OpenKey(kKey, true)) << "no store for that root";
    EXPECT_THROW(reg.WriteInteger("Top", 1), ERegistryException);
    reg.SetRootKey(HKEY_CURRENT_USER);
    EXPECT_TRUE(reg.OpenKey(kKey, false));
}

TEST_F(RegistryTest, DeleteKeyTakesItsSubtree) {
    TRegistry reg = MakeRegistry();
    ASSERT_TRUE(reg.OpenKey("\\A\\B\\C", true));
    reg.WriteInteger("X", 1);
    // Moves the open key out of the branch that is deleted next.
    ASSERT_TRUE(reg.OpenKey("\\A2", true));
    EXPECT_TRUE(reg.DeleteKey("\\A\\B"));
    EXPECT_TRUE(reg.HasCurrentKey()) << "the open key lies elsewhere";
    EXPECT_FALSE(reg.KeyExists("\\A\\B\\C"));
    EXPECT_TRUE(reg.KeyExists("\\A"));
    EXPECT_TRUE(reg.KeyExists("\\A2"));
    // A key that is already gone gives false and does not raise.
    EXPECT_FALSE(reg.DeleteKey("\\A\\B"));
    // The open key now lies below the one to be deleted. It must be closed along with it, or a
    // later write would go to a key that no longer exists.
    ASSERT_TRUE(reg.OpenKey("\\A\\Q", true));
    EXPECT_TRUE(reg.DeleteKey("\\A"));
    EXPECT_FALSE(reg.HasCurrentKey()) << "the open key went with its parent";
}

TEST_F(RegistryTest, CorruptFileFailsReadsAndIsNeverOverwritten) {
    // One bad line spoils the whole file, although sound keys stand before and after it. Nothing
    // is read from the good parts, as writing back only those would lose the rest.
    const QByteArray corrupt = "Windows Registry Editor Version 5.00\n\n"
                               "[HKEY_CURRENT_USER\\Software\\Other]\n"
                               "\"Keep\"=dword:00000001\n"
                               "this line is not a value\n"
                               "[HKEY_CURRENT_USER\\Software\\Tarnwell\\Dormavik]\n"
                               "\"Top\"=dword:00000064\n";
    plant(corrupt);
    TRegistry reg = MakeRegistry();
    // A damaged file is not treated like a missing one: even with create on, the key does not
    // open.
    EXPECT_FALSE(reg.OpenKey(kKey, true));
    EXPECT_FALSE(reg.KeyExists(kKey));
    EXPECT_THROW(reg.ReadInteger("Top"), ERegistryException);
    EXPECT_THROW(reg.WriteInteger("Top", 5), ERegistryException);
    // Compared byte for byte, after an open with create and a write have both been tried.
    EXPECT_EQ(fileText(), corrupt);

    // Broken while a key is open: the write raises and the file stays as it is.
    plant("Windows Registry Editor Version 5.00\n");
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    // The file changes behind the open key. The write has to look at it again, since writing out
    // the state known from OpenKey would replace what is there now.
    plant(corrupt);
    EXPECT_THROW(reg.WriteInteger("Top", 5), ERegistryException);
    EXPECT_EQ(fileText(), corrupt);
}

TEST_F(RegistryTest, UnreadableFileFailsReads) {
    QDir().mkpath(filePath()); // a folder where the file should be
    TRegistry reg = MakeRegistry();
    // A path that exists but cannot be read as a file must not count as a missing file, or create
    // would succeed.
    EXPECT_FALSE(reg.OpenKey(kKey, true));
    EXPECT_THROW(reg.ReadInteger("Top"), ERegistryException);
    EXPECT_TRUE(QFileInfo(filePath()).isDir());
}

TEST_F(RegistryTest, ForeignValuesSurviveARewrite) {
    // Forms that other tools write: a byte order mark, CRLF line ends, a comment line, the default
    // value "@", a hex value continued after a backslash, and a key under a root that TRegistry
    // does not open.
    plant("\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
          "; kept by hand\r\n"
          "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
          "@=\"default\"\r\n"
          "\"Big\"=hex(b):01,02,03,04,\\\r\n"
          "  05,06,07,08\r\n"
          "\"Lines\"=hex(1):61,00,0a,00,62,00,00,00\r\n"
          "[HKEY_LOCAL_MACHINE\\Software\\Elsewhere]\r\n"
          "\"Kept\"=\"yes\"\r\n");
    TRegistry reg = MakeRegistry();
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteInteger("Top", 1);
    ASSERT_TRUE(reg.OpenKey("\\Software\\Other", false));
    // The empty name stands for the key's default value, written as "@".
    EXPECT_EQ(reg.ReadString(""), "default");
    // hex(1) is a string in UTF-16, low byte first: 61,00 is a, 0a,00 a line break, 62,00 b, and
    // the closing 00,00 is not part of the text.
    EXPECT_EQ(reg.ReadString("Lines"), "a\nb");
    const QByteArray text = fileText();
    // The line ends are now plain LF and the continued hex value is on one line. Lines stays in
    // hex, because a quoted string on one line cannot hold its line break.
    EXPECT_TRUE(text.contains("[HKEY_CURRENT_USER\\Software\\Other]\n@=\"default\"\n"
                              "\"Big\"=hex(b):01,02,03,04,05,06,07,08\n"
                              "\"Lines\"=hex(1):61,00,0a,00,62,00,00,00\n"))
        << text.constData();
    EXPECT_TRUE(text.contains("[HKEY_LOCAL_MACHINE\\Software\\Elsewhere]\n\"Kept\"=\"yes\"\n"));
}

TEST(RegistryData, RefusesTextThatIsNotAStore) {
    // Each text breaks one rule: a missing header, a value before any key, a dword without eight
    // digits, an open quote, a lone backslash in a name, a hex byte of one digit, an unknown root,
    // an open bracket or bytes that are not UTF-8. The forms "=-" and "[-" are orders to delete,
    // which have no meaning in a store.
    const char* bad[] = {
        "just text\n",
        "Windows Registry Editor Version 5.00\n\"Top\"=dword:00000001\n",
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"Top\"=dword:0001\n",
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"Top\"=\"open\n",
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"T\\op\"=\"x\"\n",
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"Top\"=-\n",
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"Top\"=hex:1,2\n",
        "Windows Registry Editor Version 5.00\n[-HKEY_CURRENT_USER\\A]\n",
        "Windows Registry Editor Version 5.00\n[HKEY_NOWHERE\\A]\n",
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A\n",
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"\xff\"=\"x\"\n",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        QString error;
        // A refusal gives no partial data, and the reason goes into error.
        EXPECT_FALSE(TRegistryData::FromText(text, &error).has_value());
        EXPECT_FALSE(error.isEmpty());
    }
    // Empty text is a valid store without keys, and the error pointer may be null.
    EXPECT_TRUE(TRegistryData::FromText("", nullptr).has_value());
    // The older header is accepted too. Only the child is named in the text, yet its parent is
    // found.
    const auto old = TRegistryData::FromText("REGEDIT4\n[HKEY_CURRENT_USER\\A\\B]\n", nullptr);
    ASSERT_TRUE(old.has_value());
    EXPECT_TRUE(old->KeyExists("HKEY_CURRENT_USER\\A")) << "parents exist with their children";
}

TEST(RegistryData, TextRoundTrip) {
    TRegistryData d;
    ASSERT_TRUE(d.CreateKey("HKEY_CURRENT_USER\\Software\\Tarnwell"));
    // The top bit is set, so a detour through a signed number would show in the text.
    d.SetValue("HKEY_CURRENT_USER\\Software\\Tarnwell", TRegValue::Dword("N", 0x80000000u));
    d.SetValue("HKEY_CURRENT_USER\\Software\\Tarnwell", TRegValue::String("S", "x\ty\"\\"));
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    d.SetValue("HKEY_CURRENT_USER\\Software\\Tarnwell",
               TRegValue{"B", REG_BINARY, QByteArray("\x00\xff", 2)});
    d.SetValue("HKEY_CURRENT_USER\\Software\\Tarnwell",
               TRegValue::String("", QString::fromUtf8("ü")));
    const QByteArray text = d.ToText();
    const auto back = TRegistryData::FromText(text, nullptr);
    ASSERT_TRUE(back.has_value());
    // Parsing and writing again must give the same bytes, or each rewrite would change the file a
    // little.
    EXPECT_EQ(back->ToText(), text);
    // Looked up in lower case, though it was stored as "S".
    const TRegValue* s = back->FindValue("HKEY_CURRENT_USER\\Software\\Tarnwell", "s");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Data, TRegValue::String("S", "x\ty\"\\").Data);
    // A line break in a name could not be written on one line, so SetValue refuses it with false.
    EXPECT_FALSE(d.SetValue("HKEY_CURRENT_USER\\Software\\Tarnwell", TRegValue::Dword("a\nb", 1)));
}

TEST_F(RegistryTest, ConcurrentInstancesNeverCorruptTheFile) {
    constexpr int kWriters = 4;
    constexpr int kValues = 30;
    {
        // Written before the children start: a writer that saved an outdated copy of the file
        // would lose this or another writer's values.
        TRegistry reg = MakeRegistry();
        ASSERT_TRUE(reg.OpenKey("\\Software\\Existing", true));
        reg.WriteInteger("Keep", 42);
    }
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        // Real processes and not threads, so a lock that works only inside one process is not
        // enough.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // A child cannot report through the test framework, so it counts its failures and
            // passes them on as its exit status. It leaves with _exit, which runs no destructors:
            // a normal return would delete the temporary folder under the others.
            int failures = 0;
            try {
                TRegistry reg = MakeRegistry();
                for (int i = 0; i < kValues; ++i) {
                    if (!reg.OpenKey(QString("\\Software\\Writer%1").arg(w), true)) {
                        ++failures;
                        continue;
                    }
                    // The values differ between writers: V5 of writer 2 is 2005, so a mix-up would
                    // show below.
                    reg.WriteInteger(QString("V%1").arg(i), w * 1000 + i);
                    reg.CloseKey();
                    if (!reg.OpenKey("\\Software\\Shared", true)) {
                        ++failures;
                        continue;
                    }
                    reg.WriteInteger("Last", i);
                }
            } catch (...) {
                ++failures;
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    // A reader meanwhile never sees a half-written file.
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        // The file was written before the fork and must be Ok on each of the 300 loads; neither a
        // half-written file nor a moment without one is accepted.
        const TRegistryFile file(MakeRegistry().FileName());
        for (int i = 0; i < 300; ++i) {
            if (file.Load().State != TRegistryFile::TState::Ok) {
                ::_exit(1);
            }
        }
        ::_exit(0);
    }
    children.push_back(reader);
    // The results are checked only after all the children have ended.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << pid;
    }
    TRegistry reg = MakeRegistry();
    for (int w = 0; w < kWriters; ++w) {
        ASSERT_TRUE(reg.OpenKey(QString("\\Software\\Writer%1").arg(w), false));
        for (int i = 0; i < kValues; ++i) {
            EXPECT_EQ(reg.ReadInteger(QString("V%1").arg(i)), w * 1000 + i);
        }
    }
    ASSERT_TRUE(reg.OpenKey("\\Software\\Shared", false));
    // Each writer ends with 29 in the shared key, so whichever of them writes last, 29 is what
    // remains.
    EXPECT_EQ(reg.ReadInteger("Last"), kValues - 1);
    ASSERT_TRUE(reg.OpenKey("\\Software\\Existing", false));
    EXPECT_EQ(reg.ReadInteger("Keep"), 42);
    EXPECT_FALSE(QFile::exists(filePath() + ".tmp"));
}

namespace {

// Like fileText, but for a given path; a file that cannot be opened gives an empty result.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The digits "zz" are not hex, which is enough to make the whole file count as damaged.
const QByteArray kDamaged = "Windows Registry Editor Version 5.00\n"
                            "[HKEY_CURRENT_USER\\Software\\Tarnwell\\Dormavik]\n"
                            "\"Top\"=dword:zz\n";

} // namespace

TEST_F(RegistryTest, ADamagedFileIsSetAsideWithTheDateAndAFreshOneStarts) {
    plant(kDamaged);
    TRegistry reg = MakeRegistry();
    const QString aside = QString::fromStdString(reg.SetAsideDamagedFile());
    // The new name is the old path followed by the date and time, as in .damaged-20240229-235959.
    // The path is escaped, as its dots would otherwise match any character.
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(filePath()) +
                                   "\\.damaged-\\d{8}-\\d{6}$")
                    .match(aside)
                    .hasMatch())
        << aside.toStdString();
    EXPECT_EQ(ReadAll(aside), kDamaged);
    EXPECT_FALSE(QFile::exists(filePath()));
    // The next write starts a fresh file.
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteInteger("Top", 7);
    // An empty result means that nothing was moved.
    EXPECT_EQ(MakeRegistry().SetAsideDamagedFile(), "") << "a sound file stays";
    EXPECT_TRUE(fileText().contains("\"Top\"=dword:00000007"));

    // Damaged again within the same second: the earlier copy is never overwritten.
    plant(kDamaged + "second");
    // The time in the name can be the same as for the first copy, so the name alone does not keep
    // the two apart; an existing copy has to be noticed.
    const QString again = QString::fromStdString(reg.SetAsideDamagedFile());
    EXPECT_FALSE(again.isEmpty());
    EXPECT_NE(again, aside);
    EXPECT_EQ(ReadAll(aside), kDamaged);
    EXPECT_EQ(ReadAll(again), kDamaged + "second");
}

TEST_F(RegistryTest, WhatIsNotDamagedIsNotSetAside) {
    TRegistry reg = MakeRegistry();
    EXPECT_EQ(reg.SetAsideDamagedFile(), "") << "no file";
    QDir().mkpath(filePath());
    EXPECT_EQ(reg.SetAsideDamagedFile(), "") << "a folder in its place";
    EXPECT_TRUE(QFileInfo(filePath()).isDir());
    // Removes only the innermost folder; the ones above stay for the file planted next.
    QDir().rmdir(filePath());
    // A frozen damaged file is the user's: kept where and as it is.
    plant(kDamaged);
    // No one has write permission now, which marks the file as one to leave alone.
    ASSERT_EQ(::chmod(filePath().toLocal8Bit().constData(), 0444), 0);
    EXPECT_EQ(reg.SetAsideDamagedFile(), "");
    EXPECT_EQ(fileText(), kDamaged);
    EXPECT_EQ(QDir(dir_.path() + "/Tarnwell/Dormavik").entryList({"*damaged*"}).size(), 0);
}

TEST_F(RegistryTest, AFrozenFileIsReadButNeverReplaced) {
    {
        TRegistry reg = MakeRegistry();
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteInteger("Top", 100);
    }
    const QByteArray frozen = fileText();
    const std::string path = filePath().toStdString();
    // The system would still allow a rename over this file, as that needs write permission on the
    // folder only. The store therefore has to respect the file's own mode.
    ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    TRegistry reg = MakeRegistry();
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    EXPECT_EQ(reg.ReadInteger("Top"), 100);
    EXPECT_NO_THROW(reg.WriteInteger("Top", 100)) << "the same value changes nothing";
    EXPECT_THROW(reg.WriteInteger("Top", 5), ERegistryException);
    // Creating a key would change the file, so it fails with false, while the write above raises.
    EXPECT_FALSE(reg.OpenKey("\\Software\\New", true));
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // The same inode shows that the file was not replaced by a new one with equal content.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(fileText(), frozen);
}

TEST_F(RegistryTest, ANamedPipeInThePlaceOfTheFileDoesNotBlock) {
    QDir().mkpath(dir_.path() + "/Tarnwell/Dormavik");
    ASSERT_EQ(::mkfifo(filePath().toLocal8Bit().constData(), 0600), 0);
    TRegistry reg = MakeRegistry();
    // Each of these would wait for a writer for ever if the pipe were opened for reading.
    EXPECT_FALSE(reg.KeyExists(kKey));
    EXPECT_FALSE(reg.OpenKey(kKey, true));
    // A pipe is not a damaged file, so it stays in its place.
    EXPECT_EQ(reg.SetAsideDamagedFile(), "");
    EXPECT_TRUE(QFileInfo(filePath()).exists());
    struct stat st {};
    // lstat looks at the entry itself, and nothing has to be opened.
    ASSERT_EQ(::lstat(filePath().toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(RegistryTest, AFileFarLargerThanAnySettingsIsDamaged) {
    plant("Windows Registry Editor Version 5.00\n");
    // Extends the file with zero bytes to one byte over the limit, without having to write them
    // all.
    ASSERT_EQ(::truncate(filePath().toLocal8Bit().constData(), TRegistryFile::kMaxFileSize + 1), 0);
    TRegistry reg = MakeRegistry();
    EXPECT_FALSE(reg.OpenKey(kKey, true));
    const std::string aside = reg.SetAsideDamagedFile();
    ASSERT_FALSE(aside.empty());
    // The size shows that the whole file was moved aside.
    EXPECT_EQ(QFileInfo(QString::fromStdString(aside)).size(), TRegistryFile::kMaxFileSize + 1);
    // With the large file out of the way, the key can be created in a fresh one.
    EXPECT_TRUE(reg.OpenKey(kKey, true));
}

TEST_F(RegistryTest, AHardLinkAtTheTemporaryNameIsNeverWrittenThrough) {
    const QString victim = dir_.path() + "/victim";
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("precious");
    }
    QDir().mkpath(dir_.path() + "/Tarnwell/Dormavik");
    // Both names now stand for the same data, so opening the .tmp name and writing into it would
    // destroy the victim's content.
    ASSERT_EQ(
        ::link(victim.toLocal8Bit().constData(), (filePath() + ".tmp").toLocal8Bit().constData()),
        0);
    {
        TRegistry reg = MakeRegistry();
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteInteger("Top", 1);
    }
    EXPECT_EQ(ReadAll(victim), "precious");
    // The planted link is left as it was. With registry.reg and registry.reg.lock it makes up the
    // three files counted below.
    EXPECT_EQ(ReadAll(filePath() + ".tmp"), "precious");
    EXPECT_TRUE(fileText().contains("\"Top\"=dword:00000001"));
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir_.path() + "/Tarnwell/Dormavik").entryList(QDir::Files).size(), 3)
        << QDir(dir_.path() + "/Tarnwell/Dormavik").entryList(QDir::Files).join(' ').toStdString();
}

// Text that took time or memory growing with the square of its size: a key 50,000
// levels deep (every parent held and written its whole path) and a key with very many
// values (each one compared with all before it). Both finish at once now.
TEST(RegistryData, DeepKeysAndManyValuesAreLinear) {
    QByteArray deep = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER";
    for (int i = 0; i < 50000; ++i) {
        // Two bytes for each level, so 50,000 levels make a text of only about 100 KB, while
        // writing each parent's full path would take gigabytes.
        deep += "\\a";
    }
    deep += "]\n\"V\"=dword:00000001\n";
    ASSERT_LT(deep.size(), 110 * 1024);
    QString error;
    const auto data = TRegistryData::FromText(deep, &error);
    ASSERT_TRUE(data.has_value()) << error.toStdString();
    const QString leaf = QString("HKEY_CURRENT_USER") + QString("\\a").repeated(50000);
    EXPECT_TRUE(data->KeyExists(leaf));
    // A key halfway down is never named in the text and exists only as a parent.
    EXPECT_TRUE(data->KeyExists(QString("HKEY_CURRENT_USER") + QString("\\a").repeated(25000)));
    ASSERT_NE(data->FindValue(leaf, "v"), nullptr);
    // Written back, the text is as long as it was, not 50,000 paths long.
    const QByteArray deepBack = data->ToText();
    // Sizes are compared first and the texts inside EXPECT_TRUE, so that a failure does not print
    // the whole text.
    EXPECT_EQ(deepBack.size(), deep.size());
    EXPECT_TRUE(deepBack == deep);

    QByteArray many =
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Many]\n";
    constexpr int kValues = 200000;
    for (int i = 0; i < kValues; ++i) {
        // Eight lower-case hex digits, just as ToText writes them, so that the texts can be
        // compared byte for byte: 199999 becomes 00030d3f.
        many += "\"Value" + QByteArray::number(i) +
                "\"=dword:" + QByteArray::number(i, 16).rightJustified(8, '0') + "\n";
    }
    const auto lots = TRegistryData::FromText(many, &error);
    ASSERT_TRUE(lots.has_value()) << error.toStdString();
    // Names are matched without regard to case among the 200,000 values as well.
    const TRegValue* last = lots->FindValue("HKEY_CURRENT_USER\\Software\\Many", "VALUE199999");
    ASSERT_NE(last, nullptr);
    // Only the data is compared, so the name given here does not matter.
    EXPECT_EQ(last->Data, TRegValue::Dword("", kValues - 1).Data);
    const QByteArray manyBack = lots->ToText();
    EXPECT_EQ(manyBack.size(), many.size());
    EXPECT_TRUE(manyBack == many);
}

// A real settings file can be large; one of 15 MB is read, written and read again.
TEST_F(RegistryTest, ALargeValidFileIsReadAndRewritten) {
    QByteArray text = "Windows Registry Editor Version 5.00\n";
    // Each key takes a little over 3 KB, so the loop makes more than 4,000 keys and Key1000, read
    // below, is among them.
    for (int k = 0; text.size() < 15 * 1024 * 1024; ++k) {
        text += "\n[HKEY_CURRENT_USER\\Software\\Other\\Key" + QByteArray::number(k) + "]\n";
        for (int v = 0; v < 100; ++v) {
            text += "\"Name" + QByteArray::number(v) + "\"=\"some text of a value\"\n";
        }
    }
    plant(text);
    {
        TRegistry reg = MakeRegistry();
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteInteger("Top", 3);
    }
    TRegistry reg = MakeRegistry();
    // A key from the planted text, read back after the rewrite that added Top.
    ASSERT_TRUE(reg.OpenKey("\\Software\\Other\\Key1000", false));
    EXPECT_EQ(reg.ReadString("Name99"), "some text of a value");
    EXPECT_TRUE(fileText().contains("[HKEY_CURRENT_USER\\Software\\Tarnwell\\Dormavik]\n"
                                    "\"Top\"=dword:00000003\n"));
}

namespace {

// Gives a path in the form that the system calls take. The result must outlive the pointer from
// c_str(), which it does when used within one call.
std::string Bytes(const QString& path) {
    return path.toLocal8Bit().toStdString();
}

// True only if the path is itself a symbolic link that holds exactly this text. lstat does not
// follow the link, and the length from readlink is used because it adds no closing zero.
bool IsLinkTo(const QString& link, const std::string& text) {
    struct stat st {};
    if (::lstat(Bytes(link).c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return false;
    }
    char buf[4096];
    const ssize_t n = ::readlink(Bytes(link).c_str(), buf, sizeof buf);
    return n >= 0 && std::string(buf, static_cast<size_t>(n)) == text;
}

// Follows links and gives 0 when there is no file, so a file made later differs from the earlier
// result in any case.
ino_t InodeOf(const QString& path) {
    struct stat st {};
    return ::stat(Bytes(path).c_str(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// registry.reg as a symbolic link: the file the link names is replaced beside itself (a
// fresh inode, its permissions kept, no temporary file left in either folder) and the link
// stays the same link, however it is written.
TEST_F(RegistryTest, ASettingsFileThatIsALinkIsWrittenThroughToItsTarget) {
    const QString root = dir_.path();
    const struct {
        const char* name;
        const char* link;  // what registry.reg says; "@" is the temporary folder
        const char* hop;   // a second link at @/hop, or nullptr
        bool targetExists; // false: a first write makes the file through the link
    } cases[] = {
        {"relative", "../../elsewhere/settings.reg", nullptr, true},
        {"absolute", "@/elsewhere/settings.reg", nullptr, true},
        {"two links", "@/hop", "elsewhere/settings.reg", true},
        {"not there yet", "../../elsewhere/settings.reg", nullptr, false},
    };
    const QString target = root + "/elsewhere/settings.reg";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left behind; symlink fails if its name is still taken.
        QDir(root + "/elsewhere").removeRecursively();
        QDir(root + "/Tarnwell").removeRecursively();
        QFile::remove(root + "/hop");
        ASSERT_TRUE(QDir().mkpath(root + "/elsewhere"));
        ASSERT_TRUE(QDir().mkpath(root + "/Tarnwell/Dormavik"));
        if (c.targetExists) {
            {
                // Lets the store itself write a valid file, which is then moved to where the link
                // will point.
                TRegistry reg = MakeRegistry();
                ASSERT_TRUE(reg.OpenKey(kKey, true));
                reg.WriteInteger("Top", 1);
            }
            ASSERT_TRUE(QFile::rename(filePath(), target));
            // Differs from the 0600 of a new file, so the check below can tell that the
            // permissions were carried over.
            ASSERT_EQ(::chmod(Bytes(target).c_str(), 0640), 0);
        }
        const std::string linkText = QString(c.link).replace("@", root).toStdString();
        // A relative text counts from the folder the link is in: "../../elsewhere" leads from
        // Tarnwell/Dormavik up to the temporary folder. The hop link lies in that folder itself,
        // so its text needs no "..".
        ASSERT_EQ(::symlink(linkText.c_str(), Bytes(filePath()).c_str()), 0);
        if (c.hop != nullptr) {
            ASSERT_EQ(::symlink(c.hop, Bytes(root + "/hop").c_str()), 0);
        }
        const ino_t before = InodeOf(target);

        TRegistry reg = MakeRegistry();
        // In the last case the link points at nothing yet, and create has to make the file at its
        // target and not in place of the link.
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        if (c.targetExists) {
            EXPECT_EQ(reg.ReadInteger("Top"), 1);
        }
        reg.WriteInteger("Top", 2);

        EXPECT_TRUE(IsLinkTo(filePath(), linkText));
        if (c.hop != nullptr) {
            EXPECT_TRUE(IsLinkTo(root + "/hop", c.hop));
        }
        EXPECT_TRUE(ReadAll(target).contains("\"Top\"=dword:00000002"));
        EXPECT_NE(InodeOf(target), before) << "replaced whole, not written in place";
        if (c.targetExists) {
            struct stat st {};
            ASSERT_EQ(::stat(Bytes(target).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0640u);
        }
        // QDir::System adds special files to the list, so other leftovers would show too. The lock
        // file lies beside the link and not beside the target.
        EXPECT_EQ(QDir(root + "/elsewhere").entryList(QDir::Files | QDir::System),
                  QStringList{"settings.reg"});
        EXPECT_EQ(QDir(root + "/Tarnwell/Dormavik").entryList(QDir::Files | QDir::System),
                  (QStringList{"registry.reg", "registry.reg.lock"}));
        EXPECT_EQ(MakeRegistry().SetAsideDamagedFile(), "");
    }

    // A damaged file behind the link is set aside beside itself; the link stays and the
    // next write makes a fresh file through it.
    {
        // Relies on the last case above, which left registry.reg as the relative link and a file
        // at its target.
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(kDamaged);
    }
    const QString aside = QString::fromStdString(MakeRegistry().SetAsideDamagedFile());
    const QFileInfo asideInfo(aside);
    // Canonical paths are compared, as the same folder can be spelled in several ways, for
    // instance with "..".
    EXPECT_EQ(QFileInfo(asideInfo.absolutePath()).canonicalFilePath(),
              QFileInfo(root + "/elsewhere").canonicalFilePath());
    // The copy takes the name of the target, not that of the link.
    EXPECT_TRUE(asideInfo.fileName().startsWith("settings.reg.damaged-")) << aside.toStdString();
    EXPECT_EQ(ReadAll(aside), kDamaged);
    EXPECT_TRUE(IsLinkTo(filePath(), "../../elsewhere/settings.reg"));
    TRegistry reg = MakeRegistry();
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteInteger("Top", 3);
    EXPECT_TRUE(ReadAll(target).contains("\"Top\"=dword:00000003"));
    EXPECT_TRUE(IsLinkTo(filePath(), "../../elsewhere/settings.reg"));
}

// A link to a file in a folder the user may not write: read as before, never replaced, a
// change raises, as for a file its owner may not write. Run as another user when the test
// runs as root, who may write anywhere.
TEST_F(RegistryTest, ALinkToAPlaceTheUserMayNotWriteIsReadOnly) {
    const QString root = dir_.path();
    {
        TRegistry reg = MakeRegistry();
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteInteger("Top", 100);
    }
    const QString target = root + "/locked/settings.reg";
    ASSERT_TRUE(QDir().mkpath(root + "/locked"));
    ASSERT_TRUE(QFile::rename(filePath(), target));
    ASSERT_EQ(::symlink(Bytes(target).c_str(), Bytes(filePath()).c_str()), 0);
    // The owner could write the file itself, and anyone can read it, so what stands in the way of
    // an ordinary user is the folder's mode.
    ASSERT_EQ(::chmod(Bytes(target).c_str(), 0644), 0);
    const QByteArray text = ReadAll(target);
    const ino_t before = InodeOf(target);
    const uid_t nobody = 65534;
    if (::geteuid() == 0) {
        // The user's own folders are theirs; the file's folder and the file are root's.
        ASSERT_EQ(::chmod(Bytes(root).c_str(), 0755), 0);
        for (const QString& own : {root + "/Tarnwell", root + "/Tarnwell/Dormavik"}) {
            ASSERT_EQ(::chown(Bytes(own).c_str(), nobody, nobody), 0);
        }
        // This lock file was made by root; once it is gone, the child can make its own in the
        // folder it now owns.
        QFile::remove(filePath() + ".lock");
    }
    // Without write permission on the folder no file in it can be added, renamed or removed, so
    // the target cannot be replaced.
    ASSERT_EQ(::chmod(Bytes(root + "/locked").c_str(), 0555), 0);

    // In a child, so that the test's own user stays as it is.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to change first: after setuid the process is no longer root and may not
        // change it.
        if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
            ::_exit(64);
        }
        // Each check sets a bit of its own, so one exit status names all that failed: 10 is 2 + 8,
        // a wrong read and a change that was accepted. An exit status has eight bits, so 128 is
        // the last one free.
        int failed = 0;
        try {
            TRegistry reg = MakeRegistry();
            if (!reg.OpenKey(kKey, false)) {
                ::_exit(1);
            }
            failed |= reg.ReadInteger("Top") == 100 ? 0 : 2;
            try {
                reg.WriteInteger("Top", 100); // the same value changes nothing
            } catch (const ERegistryException&) {
                failed |= 4;
            }
            try {
                // This has to raise; the next line is reached only if it does not.
                reg.WriteInteger("Top", 5);
                failed |= 8;
            } catch (const ERegistryException&) {
            }
            failed |= reg.OpenKey("\\Software\\New", true) ? 16 : 0;
            failed |= reg.SetAsideDamagedFile().empty() ? 0 : 32;
        } catch (...) {
            failed |= 128;
        }
        ::_exit(failed);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(Bytes(root + "/locked").c_str(), 0755);
    // The folder's mode is given back before this check, as a failed ASSERT returns at once and
    // QTemporaryDir could not empty a folder it may not write to.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "bits: 1 open, 2 read, 4 same value, 8 change, "
                                         "16 new key, 32 set aside, 64 no other user, 128 an error";
    EXPECT_EQ(ReadAll(target), text);
    // Equal text alone would not rule out a replacement by a copy; the inode does.
    EXPECT_EQ(InodeOf(target), before);
    EXPECT_TRUE(IsLinkTo(filePath(), Bytes(target)));
}
