// The shell's own pieces under Wine, for real: the browse dialog (SHBrowseForFolderW with
// the design's callback and status text) shown, read and answered from a second thread as
// a user would, and the link's "open" (ShellExecuteW) running what it was given.
#include "controls/BrowseFolder.h"
#include "controls/TZelWebLinkSrc.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Shell.h"
#include "platform/vcl/windows/SystemWindows.h"
#include "tests/support/TempTree.h"

#include <QTest>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include <windows.h>
// The shell's header needs windows.h before it.
#include <shlobj.h>

namespace {

// Bounds only a hung dialog or program could reach.
constexpr DWORD kBoundMs = 60000;

QString WindowText(::HWND window) {
    wchar_t text[1024] = {};
    const int n = GetWindowTextW(window, text, 1024);
    return QString::fromWCharArray(text, n);
}

// The texts of the dialog's static controls, in the order the system lists them.
std::vector<QString> StaticTexts(::HWND dialog) {
    std::vector<QString> texts;
    EnumChildWindows(
        dialog,
        [](::HWND child, LPARAM out) -> BOOL {
            wchar_t kind[64] = {};
            GetClassNameW(child, kind, 64);
            if (lstrcmpiW(kind, L"Static") == 0) {
                reinterpret_cast<std::vector<QString>*>(out)->push_back(WindowText(child));
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts));
    return texts;
}

::testing::AssertionResult AnyEndsWith(const std::vector<QString>& texts, const QString& end) {
    QStringList all;
    for (const QString& t : texts) {
        if (t.endsWith(end)) {
            return ::testing::AssertionSuccess();
        }
        all << t;
    }
    return ::testing::AssertionFailure()
           << "no text ends with " << end.toStdString() << ": " << all.join(" | ").toStdString();
}

// A thread that is always joined.
class Joined {
public:
    explicit Joined(std::function<void()> run) : thread_(std::move(run)) {}
    ~Joined() { thread_.join(); }
    Joined(const Joined&) = delete;
    Joined& operator=(const Joined&) = delete;

private:
    std::thread thread_;
};

class ShellOnWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = std::make_unique<vcl::TApplication>();
        form_.reset(vcl::CreateForm<vcl::TForm>(nullptr));
        form_->SetCaption(QStringLiteral("Dormavik by Tarnwell"));
        form_->SetBounds(60, 40, 640, 480);
        browse_ = new TBrowseFolder(form_.get());
        browse_->SetTitle(QStringLiteral("Search From"));
        browse_->SetShowFullPath(true);
        browse_->SetFlags({bfStatusText});
        form_->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_->Widget()));
        tree_.Folder("Start");
        tree_.Folder("Other");
    }
    void TearDown() override {
        form_.reset();
        app_.reset();
    }

    // What the second thread saw of the dialog.
    struct Seen {
        bool Shown = false;
        std::vector<QString> AtOpen;
    };

    // Execute; the second thread waits for the dialog to show, moves it to "Start" (the
    // initial folder, as a program selects it), reads it, and presses OK when `choose`, else
    // Cancel. (Only one selection: under Wine 8 a later BFFM_SETSELECTIONW, to a sibling,
    // now and then never took, whatever was sent again.)
    bool Execute(bool choose, Seen& seen) {
        std::mutex mutex;
        std::condition_variable opened;
        ::HWND native = nullptr;
        const std::wstring start = Wide(tree_.Path("Start"));
        browse_->OnInitialized = [&](vcl::HWND hwnd, int) {
            auto* window = static_cast<::HWND>(vcl::NativeWindowOf(hwnd));
            const std::lock_guard lock(mutex);
            native = window;
            opened.notify_all();
        };
        Joined user([&] {
            ::HWND dialog = nullptr;
            {
                std::unique_lock lock(mutex);
                if (!opened.wait_for(lock, std::chrono::milliseconds(kBoundMs),
                                     [&] { return native != nullptr; })) {
                    return;
                }
                dialog = native;
            }
            for (DWORD waited = 0; !IsWindowVisible(dialog) && waited < kBoundMs; waited += 20) {
                Sleep(20);
            }
            seen.Shown = IsWindowVisible(dialog) != 0;
            // Under Wine 8 a selection (from BFFM_INITIALIZED too) does not always reach
            // the status line, most often the first into a path not in the tree yet; it
            // is sent again until the status line shows the folder.
            auto select = [dialog](const std::wstring& path, const QString& end) {
                std::vector<QString> texts;
                for (DWORD waited = 0; waited < kBoundMs; waited += 20) {
                    if (waited % 500 == 0) {
                        SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE,
                                     reinterpret_cast<LPARAM>(path.c_str()));
                    }
                    texts = StaticTexts(dialog);
                    if (AnyEndsWith(texts, end)) {
                        break;
                    }
                    Sleep(20);
                }
                return texts;
            };
            seen.AtOpen = select(start, QStringLiteral("\\Start"));
            const int button = choose ? IDOK : IDCANCEL;
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
        });
        return browse_->Execute();
    }

    static std::wstring Wide(const std::string& utf8) {
        return QString::fromStdString(utf8).toStdWString();
    }

    test::TTempTree tree_;
    std::unique_ptr<vcl::TApplication> app_;
    std::unique_ptr<vcl::TForm> form_;
    TBrowseFolder* browse_ = nullptr;
};

TEST_F(ShellOnWindowsTest, TheBrowseDialogShowsItsStatusAndGivesBackTheChosenFolder) {
    Seen seen;
    ASSERT_TRUE(Execute(true, seen));
    EXPECT_TRUE(seen.Shown);
    EXPECT_TRUE(AnyEndsWith(seen.AtOpen, QStringLiteral("Search From")))
        << "the design's title above the tree";
    // The status line names the highlighted folder, the separator the system's.
    EXPECT_TRUE(AnyEndsWith(seen.AtOpen, QStringLiteral("\\Start")));
    // Not the dialog's first item: the folder it was moved to.
    EXPECT_EQ(browse_->SelectedPath().toLower(),
              QString::fromStdString(tree_.Path("Start")).toLower());
    EXPECT_EQ(browse_->DisplayName(), QStringLiteral("Start"));
}

TEST_F(ShellOnWindowsTest, ACancelledBrowseGivesNothingBack) {
    Seen seen;
    EXPECT_FALSE(Execute(false, seen));
    EXPECT_TRUE(seen.Shown);
    EXPECT_TRUE(AnyEndsWith(seen.AtOpen, QStringLiteral("\\Start")));
    EXPECT_TRUE(browse_->SelectedPath().isEmpty());
    EXPECT_TRUE(browse_->DisplayName().isEmpty());
}

// Waits until `file` holds something: on the folder's change notifications, looking again
// at most every 200 ms in case one is missed.
bool WaitForContent(const std::wstring& folder, const std::wstring& file) {
    HANDLE change = FindFirstChangeNotificationW(
        folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE);
    const DWORD start = GetTickCount();
    bool there = false;
    while (true) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        there = GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data) != 0 &&
                data.nFileSizeLow > 0;
        if (there || GetTickCount() - start > kBoundMs) {
            break;
        }
        if (change != INVALID_HANDLE_VALUE) {
            WaitForSingleObject(change, 200);
            FindNextChangeNotification(change);
        } else {
            Sleep(200);
        }
    }
    if (change != INVALID_HANDLE_VALUE) {
        FindCloseChangeNotification(change);
    }
    return there;
}

TEST_F(ShellOnWindowsTest, TheLinkOpensItsTargetThroughTheShell) {
    // A command file the shell runs when opened: it leaves a mark beside itself.
    tree_.File("open me.cmd", "@echo opened>\"%~dp0opened.txt\"\r\n");
    auto* link = new TZelWebLink(form_.get());
    link->SetParent(form_.get());
    link->SetBounds(10, 10, 200, 20);
    link->SetCaption(QStringLiteral("Open"));
    link->SetLinkTo(QString::fromStdString(tree_.Path("open me.cmd")));
    QTest::mousePress(link->Widget(), Qt::LeftButton);
    ASSERT_TRUE(WaitForContent(Wide(tree_.Root()), Wide(tree_.Path("opened.txt"))))
        << "the shell did not run " << tree_.Path("open me.cmd");

    // A target the shell cannot open says so and leaves nothing behind.
    EXPECT_FALSE(vcl::ShellOpen(QString::fromStdString(tree_.Path("missing.cmd"))));
}

} // namespace
