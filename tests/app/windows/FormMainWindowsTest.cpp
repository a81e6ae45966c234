// The main window on Windows (under Wine, on the system's own window platform): its
// caption and layout, a search of a real folder, the compression refusal Wine gives, the
// about box's version from this program's VERSIONINFO resource, and the placement in the
// real registry.
#include "app/FormAbout.h"
#include "app/FormMain.h"
#include "app/survey/FileList.h"
#include "controls/TZelVerLabelSrc.h"
#include "forms/TZelRegistrySrc.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/support/ScopedOverride.h"
#include "tests/support/TempTree.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <ctime>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>
#include <windows.h>

namespace {

constexpr std::int64_t kDay = 86400;
const wchar_t* const kKey = L"Software\\Tarnwell\\Dormavik";

// A REG_DWORD of the program's key as the system has it; nullopt when missing or of
// another type.
std::optional<int> StoredDword(const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kKey, name, RRF_RT_ANY, &type, &value, &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

QString SystemText(DWORD error) {
    wchar_t buffer[512] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, buffer, 512, nullptr);
    return QString::fromWCharArray(buffer, static_cast<qsizetype>(length)).trimmed();
}

class MainWindowOnWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts as a new user would: no placement stored yet.
        RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
        CreateSharedRegistry();
        app_ = std::make_unique<vcl::TApplication>();
        vcl::Application->SetTitle(QStringLiteral("Dormavik"));
        vcl::Application->ErrorBoxHook = [this](const QString& caption, const QString& text) {
            errors_.push_back(caption + ": " + text);
        };
        form_ = vcl::CreateForm<TfrmMain>(vcl::Application);
        form_->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_->Widget()));
    }
    void TearDown() override {
        app_.reset();
        ReleaseSharedRegistry();
        EXPECT_TRUE(errors_.empty()) << errors_.front().toStdString();
    }

    void Click(vcl::TControl* c) { QTest::mouseClick(c->Widget(), Qt::LeftButton); }
    static void RunLoop() {
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    std::vector<QString> Names() const {
        std::vector<QString> names;
        for (int i = 0; i < form_->FileListView->ItemCount(); ++i) {
            names.push_back(form_->FileList().CellText(i, 0));
        }
        return names;
    }
    void Aged(test::TTempTree& tree, const std::string& relative, int days) {
        tree.File(relative, "content");
        tree.SetAccessTime(relative, std::time(nullptr) - days * kDay);
    }

    std::unique_ptr<vcl::TApplication> app_;
    TfrmMain* form_ = nullptr;
    std::vector<QString> errors_;
    std::vector<vcl::TMessageDlgRequest> boxes_;
    const test::TScopedOverride beep_{vcl::MessageBeepHook, [](unsigned) {}};
    const test::TScopedOverride box_{vcl::MessageDlgHook, [this](const vcl::TMessageDlgRequest& r) {
                                         boxes_.push_back(r);
                                         return vcl::mrOk;
                                     }};
};

TEST_F(MainWindowOnWindowsTest, TheSystemWindowBearsTheCaptionAndTheDesignsLayout) {
    TfrmMain& f = *form_;
    EXPECT_EQ(f.Caption(), "Dormavik by Tarnwell");
    // The window the system has, not only the form's idea of it.
    const auto native = reinterpret_cast<::HWND>(f.Widget()->window()->winId());
    wchar_t text[128] = {};
    GetWindowTextW(native, text, 128);
    EXPECT_EQ(QString::fromWCharArray(text), "Dormavik by Tarnwell");
    EXPECT_EQ(f.Width(), 432);
    EXPECT_EQ(f.Height(), 294);
    EXPECT_EQ(f.Panel1->BoundsRect(), QRect(0, 0, 424, 89));
    EXPECT_EQ(f.eDays->BoundsRect(), QRect(144, 8, 57, 21));
    EXPECT_EQ(f.eSearch->BoundsRect(), QRect(8, 56, 201, 21));
    EXPECT_EQ(f.btnBrowse->BoundsRect(), QRect(216, 56, 75, 21));
    EXPECT_EQ(f.btnSearch->BoundsRect(), QRect(336, 8, 75, 25));
    EXPECT_EQ(f.btnCopress->BoundsRect(), QRect(336, 40, 75, 25));
    EXPECT_EQ(f.FileListView->BoundsRect(), QRect(0, 89, 424, f.ClientHeight() - 89 - 19));
    EXPECT_EQ(f.eDays->Text(), "120");
    // A new user's window sits at 25, 25 (the fallback when nothing is stored).
    EXPECT_EQ(f.Left(), 25);
    EXPECT_EQ(f.Top(), 25);
}

TEST_F(MainWindowOnWindowsTest, SearchListsTheRowsAndCompressWarnsWithWinesReason) {
    test::TTempTree tree;
    Aged(tree, "cherry.txt", 200);
    Aged(tree, "alpha\\apple.txt", 400);
    Aged(tree, "fresh.txt", 0);
    form_->eSearch->SetText(QString::fromStdString(tree.Root()));

    Click(form_->btnSearch);
    RunLoop();
    ASSERT_EQ(Names(), (std::vector<QString>{"apple.txt", "cherry.txt"}));
    EXPECT_EQ(form_->FileList().CellText(0, 1), QString::fromStdString(tree.Path("alpha") + "\\"));
    EXPECT_TRUE(boxes_.empty());

    Click(form_->btnCopress);
    ASSERT_EQ(boxes_.size(), 1u);
    // The first row in list order, with the system's own sentence for ERROR_NOT_SUPPORTED.
    EXPECT_EQ(boxes_[0].Text,
              QString::fromStdString(tree.Path("alpha\\apple.txt")) + " Could Not Be Compressed.");
    const QString reason = SystemText(ERROR_NOT_SUPPORTED);
    ASSERT_FALSE(reason.isEmpty());
    EXPECT_TRUE(boxes_[0].Detail.contains(reason)) << boxes_[0].Detail.toStdString();
    EXPECT_EQ(form_->FileList().CellText(0, 4), "") << "no row changes";
}

TEST_F(MainWindowOnWindowsTest, AFolderNamedBeyondTheAnsiCodePageIsSearched) {
    // Greek and CJK names: no ANSI code page holds both, so they reach the file system
    // only as UTF-16.
    test::TTempTree tree;
    const std::string folder = "\xce\xa6\xce\xac\xce\xba\xce\xb5\xce\xbb\xce\xbf\xcf\x82"; // Greek
    const std::string sub = folder + "\\\xe8\xb3\x87\xe6\x96\x99";                         // CJK
    Aged(tree, folder + "\\\xce\xb1.txt", 300);
    Aged(tree, sub + "\\\xe6\x96\x87\xe4\xbb\xb6.txt", 400);
    Aged(tree, folder + "\\fresh.txt", 0);
    form_->eSearch->SetText(QString::fromStdString(tree.Path(folder)));

    Click(form_->btnSearch);
    RunLoop();
    ASSERT_EQ(Names(), (std::vector<QString>{QString::fromUtf8("\xce\xb1.txt"),
                                             QString::fromUtf8("\xe6\x96\x87\xe4\xbb\xb6.txt")}));
    EXPECT_EQ(form_->FileList().CellText(0, 1), QString::fromStdString(tree.Path(folder) + "\\"));
    EXPECT_EQ(form_->FileList().CellText(1, 1), QString::fromStdString(tree.Path(sub) + "\\"));
}

TEST_F(MainWindowOnWindowsTest, TheAboutBoxShowsTheFileVersionOfTheResource) {
    QString version;
    QTimer::singleShot(0, [&] {
        for (vcl::TForm* f : vcl::Application->Forms()) {
            if (auto* box = dynamic_cast<TAboutBox*>(f); box != nullptr && box->Modal()) {
                version = box->VersionLabel2->Caption();
                box->OKButton->Click();
            }
        }
    });
    form_->About1->Click();
    // The label reads this program's VERSIONINFO, made from the project's version.
    EXPECT_TRUE(version.endsWith(QStringLiteral(DORMAVIK_VERSION))) << version.toStdString();
}

TEST_F(MainWindowOnWindowsTest, ThePlacementGoesToTheRegistryWhenTheWindowGoes) {
    form_->SetBounds(40, 60, 500, 320);
    RunLoop();
    const QRect placed(form_->Left(), form_->Top(), form_->Width(), form_->Height());
    app_.reset(); // frees the forms: the main window writes its placement
    EXPECT_EQ(StoredDword(L"WindowMaximised"), 0);
    EXPECT_EQ(StoredDword(L"Left"), placed.left());
    EXPECT_EQ(StoredDword(L"Top"), placed.top());
    EXPECT_EQ(StoredDword(L"Width"), placed.width());
    EXPECT_EQ(StoredDword(L"Height"), placed.height());

    // A new window reads it back.
    app_ = std::make_unique<vcl::TApplication>();
    form_ = vcl::CreateForm<TfrmMain>(vcl::Application);
    EXPECT_EQ(QRect(form_->Left(), form_->Top(), form_->Width(), form_->Height()), placed);
}

} // namespace
