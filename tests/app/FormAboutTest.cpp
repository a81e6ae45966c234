/*
 * Checks the About box: its stored layout and texts, the memory figures, and how it opens and
 * closes. The fixture points the box at a meminfo file in a temporary tree and puts the global
 * settings back afterwards. The figures are taken when a box is made, so a test that wants other
 * numbers must rewrite the file before NewBox or WhileShown. Layout tests look at a box that is
 * never shown, while the modal tests act from a timer inside the running dialog.
 */
#include "app/FormAbout.h"

#include "app/AppIcon.h"
#include "controls/TZelVerLabelSrc.h"
#include "controls/TZelWebLinkSrc.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Labels.h"
#include "platform/vcl/Screen.h"
#include "platform/vcl/Shell.h"
#include "tests/support/ScopedOverride.h"
#include "tests/support/TempTree.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace vcl;

// Text in the form of /proc/meminfo. MemFree stays at 1 kB so that a reading which took it for
// MemAvailable would stand out: the fixture's file would then give about 100 % in use, not 63 %.
std::string MemInfo(unsigned long long totalKb, unsigned long long availableKb) {
    return "MemTotal: " + std::to_string(totalKb) +
           " kB\nMemFree: 1 kB\nMemAvailable: " + std::to_string(availableKb) + " kB\n";
}

// Stands in for the desktop's opener: it keeps each target in order and reports success without
// starting anything.
class RecordingOpener : public IShellOpener {
public:
    bool Open(const QString& target) override {
        targets.push_back(target);
        return true;
    }
    std::vector<QString> targets;
};

class FormAboutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // app_ stays empty when an Application is already there, so the fixture destroys only one
        // that it made itself.
        if (Application == nullptr) {
            app_ = std::make_unique<TApplication>();
        }
        savedSettings_ = FormatSettings;
        // The expected texts, such as "25,165,824 KB", need a comma whatever the machine's locale
        // says.
        FormatSettings.ThousandSeparator = ',';
        // Must be read before the override below; TearDown restores it, and
        // FormCreateFillsTheFigures uses it to reach the machine's own figures.
        savedMemInfo_ = TAboutBox::MemInfoFile();
        tree_.File("meminfo", MemInfo(25165824, 9437184)); // 24 GiB, 62.5 % in use
        TAboutBox::SetMemInfoFile(tree_.Path("meminfo"));
    }
    // Both settings are global to the process, so leaving them changed would carry over into later
    // tests.
    void TearDown() override {
        TAboutBox::SetMemInfoFile(savedMemInfo_);
        FormatSettings = savedSettings_;
    }
    // The box has Application as its Owner, yet the caller's unique_ptr deletes it, at the end of
    // the test body and so before TearDown runs.
    std::unique_ptr<TAboutBox> NewBox() {
        return std::unique_ptr<TAboutBox>(CreateForm<TAboutBox>(Application));
    }
    // Runs `during` once the dialog of ShowAboutBox is up; a stuck dialog is closed.
    void WhileShown(const std::function<void(TAboutBox&)>& during) {
        // ShowAboutBox returns only when the dialog has ended, so the timers are set up before it
        // and fire from its event loop. `during` has to end the dialog itself, or the test waits
        // for the ten-second timer.
        bool seen = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (TForm* f : Application->Forms()) {
                auto* box = dynamic_cast<TAboutBox*>(f);
                if (box != nullptr && box->Visible() && box->Modal() && !seen) {
                    // Set before the call because `during` may run the event loop itself, as
                    // qWaitForWindowActive does; the poll timer would then fire again and enter it
                    // a second time.
                    seen = true;
                    during(*box);
                }
            }
        });
        poll.start(10);
        QTimer stuck;
        stuck.setSingleShot(true);
        // Ends each modal form with mrCancel, so a dialog that nobody closed makes for a slow test
        // and not one that hangs.
        QObject::connect(&stuck, &QTimer::timeout, [] {
            for (TForm* f : Application->Forms()) {
                if (f->Modal()) {
                    f->SetModalResult(mrCancel);
                }
            }
        });
        stuck.start(10000);
        ShowAboutBox();
        // Without this, a dialog that closed before the poll ever saw it would skip the checks in
        // `during` unnoticed.
        EXPECT_TRUE(seen);
    }
    // Counts the About boxes among the application's forms; 0 after a showing means that the
    // dialog was removed, not just hidden.
    int AboutBoxes() const {
        int n = 0;
        for (TForm* f : Application->Forms()) {
            n += dynamic_cast<TAboutBox*>(f) != nullptr ? 1 : 0;
        }
        return n;
    }

    std::unique_ptr<TApplication> app_;
    TFormatSettings savedSettings_;
    std::string savedMemInfo_;
    test::TTempTree tree_;
};

TEST_F(FormAboutTest, TheFormItself) {
    tree_.File("meminfo", MemInfo(2048, 1024)); // figures short enough for their places
    auto box = NewBox();
    EXPECT_EQ(box->Owner(), Application);
    EXPECT_EQ(box->Name(), "AboutBox");
    EXPECT_EQ(box->Caption(), "About Dormavik");
    EXPECT_EQ(box->BorderStyle(), bsDialog);
    EXPECT_EQ(box->Position(), poScreenCenter);
    EXPECT_EQ(box->ClientWidth(), 294);
    EXPECT_EQ(box->ClientHeight(), 312);
    EXPECT_EQ(box->Font().pointSize(), 8);
    EXPECT_EQ(box->ActiveControl(), box->OKButton);
    // A dialog border has neither a minimize nor a maximize button, which shows as empty
    // rectangles.
    EXPECT_TRUE(box->CaptionButtonRects().Minimize.IsEmpty());
    EXPECT_TRUE(box->CaptionButtonRects().Maximize.IsEmpty());
}

TEST_F(FormAboutTest, ComponentsInStoredOrderWithTheirPlaces) {
    tree_.File("meminfo", MemInfo(2048, 1024)); // figures short enough for their places
    auto box = NewBox();
    // The figures end at their design place; they start right of the labels where the
    // interface font makes those longer than the design's.
    const int figureLeft = std::max(203, std::max(box->Label3->Left() + box->Label3->Width(),
                                                  box->Label4->Left() + box->Label4->Width()) +
                                             6);
    struct Row {
        const char* name;
        TControl* control;
        TWinControl* parent;
        int left, top, width, height; // width/height -1: fitted to the text
    };
    // The rows follow the order of Components(i), so a new component needs its row at the same
    // index. The figures end at 265: with figureLeft at its least, 203, they are 62 wide, and
    // longer labels move the left edge and narrow them.
    const Row rows[] = {
        {"Panel1", box->Panel1, box.get(), 8, 8, 281, 265},
        {"ProgramIcon", box->ProgramIcon, box->Panel1, 8, 8, 32, 32},
        {"ProductName", box->ProductName, box->Panel1, 88, 16, 177, 13},
        {"Copyright", box->Copyright, box->Panel1, 8, 104, 257, 13},
        {"Comments", box->Comments, box->Panel1, 8, 120, 242, -1},
        {"Label4", box->Label4, box->Panel1, 9, 191, -1, -1},
        {"Label3", box->Label3, box->Panel1, 9, 169, -1, -1},
        {"Bevel1", box->Bevel1, box->Panel1, 5, 158, 260, 2},
        {"PhysMem", box->PhysMem, box->Panel1, figureLeft, 169, 265 - figureLeft, 13},
        {"FreeRes", box->FreeRes, box->Panel1, figureLeft, 191, 265 - figureLeft, 13},
        {"ZelWebLink2", box->ZelWebLink2, box->Panel1, 16, 236, 257, 13},
        {"VersionLabel2", box->VersionLabel2, box->Panel1, 88, 32, -1, -1},
        {"OKButton", box->OKButton, box.get(), 212, 280, 77, 27},
    };
    // Fatal because the loop runs to ComponentCount() and indexes rows with it; a larger count
    // would read past the array.
    ASSERT_EQ(box->ComponentCount(), static_cast<int>(std::size(rows)));
    for (int i = 0; i < box->ComponentCount(); ++i) {
        const Row& r = rows[i];
        // Fatal as well, since the checks below dereference the control.
        ASSERT_NE(r.control, nullptr) << r.name;
        EXPECT_EQ(box->Components(i), r.control) << r.name;
        EXPECT_EQ(r.control->Name(), r.name);
        EXPECT_EQ(r.control->Parent(), r.parent) << r.name;
        EXPECT_EQ(r.control->Left(), r.left) << r.name;
        EXPECT_EQ(r.control->Top(), r.top) << r.name;
        if (r.width >= 0) {
            EXPECT_EQ(r.control->Width(), r.width) << r.name;
        }
        if (r.height >= 0) {
            EXPECT_EQ(r.control->Height(), r.height) << r.name;
        }
    }
    EXPECT_EQ(box->Panel1->BevelInner(), TPanelBevel::bvRaised);
    EXPECT_EQ(box->Panel1->BevelOuter(), TPanelBevel::bvLowered);
    EXPECT_EQ(box->Panel1->TabOrder(), 0);
    EXPECT_EQ(box->Bevel1->Shape(), TBevelShape::bsTopLine);
    EXPECT_EQ(box->PhysMem->Top(), box->Label3->Top()); // figures beside their labels
    EXPECT_EQ(box->FreeRes->Top(), box->Label4->Top());
}

TEST_F(FormAboutTest, TextsIconAndLabels) {
    auto box = NewBox();
    EXPECT_EQ(box->ProductName->Caption(), "Dormavik for Windows NT Only");
    EXPECT_FALSE(box->ProductName->AutoSize());
    EXPECT_FALSE(box->Copyright->Caption().isEmpty());
    EXPECT_FALSE(box->Copyright->AutoSize());
    EXPECT_FALSE(box->Comments->Caption().isEmpty());
    EXPECT_TRUE(box->Comments->WordWrap());
    EXPECT_EQ(box->Label4->Caption(), "Memory in Use:");
    EXPECT_EQ(box->Label3->Caption(), "Physical Memory Available to Windows:");
    // Auto-sized labels fit their text in the interface font (the bounding box may be a
    // pixel wider than the advance, for the last glyph's overhang).
    const int advance =
        box->Label3->LabelWidget()->fontMetrics().horizontalAdvance(box->Label3->Caption());
    EXPECT_GE(box->Label3->Width(), advance);
    EXPECT_LE(box->Label3->Width(), advance + 2);

    const QImage icon = box->ProgramIcon->Picture().toImage();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(32, 32));
    // QImage counts two pictures of different formats as unequal, so both are brought to ARGB32
    // before their pixels are compared.
    EXPECT_EQ(icon.convertToFormat(QImage::Format_ARGB32),
              AppIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32));
    EXPECT_TRUE(box->ProgramIcon->AutoSize());
}

TEST_F(FormAboutTest, TheIconHasEverySize) {
    for (int size : {16, 32, 48, 64, 128, 256}) {
        // QIcon may give a smaller pixmap than asked for but never a larger one: an icon whose
        // biggest picture is 128 would fail at 256.
        const QPixmap p = AppIcon().pixmap(size, size);
        EXPECT_EQ(p.size(), QSize(size, size)) << size;
    }
    // Equal addresses show that AppIcon hands out one shared icon and does not build a new one for
    // each call.
    EXPECT_EQ(&AppIcon(), &AppIcon());
}

TEST_F(FormAboutTest, LinkAndVersionLabelWithTheirStoredValues) {
    auto box = NewBox();
    TZelWebLink* link = box->ZelWebLink2;
    EXPECT_EQ(link->Caption(), "Tarnwell Home Page On The Internet");
    // The link stores only a number; Screen's table turns it into the cursor, so the next line
    // checks the entry behind it.
    EXPECT_EQ(link->Cursor(), 1);
    EXPECT_EQ(Screen->Cursors(1).shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(link->Font().underline());
    EXPECT_EQ(link->Font().pointSize(), 8);
    EXPECT_EQ(link->FontColor(), QColor(0, 0, 255));
    EXPECT_EQ(link->LinkColor(), QColor(0, 0, 255));
    EXPECT_FALSE(link->AutoSize());
    EXPECT_EQ(link->Alignment(), TAlignment::taCenter);
    EXPECT_EQ(link->LinkTo(), "https://tarnwell.example/");
    EXPECT_EQ(TAboutBox::HomePage(), "https://tarnwell.example/");

    // The test program carries the program's own version block.
    TVersionLabel* version = box->VersionLabel2;
    EXPECT_EQ(version->Caption(), "File Version: 1.0.0.0");
    EXPECT_EQ(version->LangCharset(), "0C0904E4");
    EXPECT_EQ(version->VersionResource(), vrFileVersion);
    EXPECT_EQ(version->VersionResourceKey(), "FileVersion");
    EXPECT_EQ(version->InfoPrefix(), "File Version:");
    EXPECT_TRUE(version->ShowInfoPrefix());

    TBitBtn* ok = box->OKButton;
    EXPECT_EQ(ok->Kind(), TBitBtnKind::bkOK);
    EXPECT_EQ(ok->Caption(), "OK");
    EXPECT_TRUE(ok->Default());
    EXPECT_EQ(ok->ModalResult(), mrOk);
    EXPECT_TRUE(ok->Font().bold());
    EXPECT_EQ(ok->Margin(), 2);
    EXPECT_EQ(ok->Spacing(), -1);
    // Follows Panel1, which has tab order 0 in the same form.
    EXPECT_EQ(ok->TabOrder(), 1);
}

TEST_F(FormAboutTest, FigureTexts) {
    // Bytes are divided by 1024 and rounded to the nearest KB. 66584576 is exactly 65024 KB, while
    // 4294967295, one byte short of 4 GiB, is 4194303.999 and shows as 4,194,304.
    const std::pair<std::uint64_t, const char*> totals[] = {
        {66584576, "65,024 KB"},
        {1000000, "977 KB"}, // 976.5625 rounded
        {134217728, "131,072 KB"},
        {3221225472, "3,145,728 KB"},
        {4294967295, "4,194,304 KB"},
        {25769803776, "25,165,824 KB"}, // 24 GiB: past 32 bits
        {1099511627776, "1,073,741,824 KB"},
    };
    for (const auto& [bytes, text] : totals) {
        EXPECT_EQ(TAboutBox::PhysMemText(bytes), text) << bytes;
    }
    EXPECT_EQ(TAboutBox::FreeResText(0), "0 %");
    EXPECT_EQ(TAboutBox::FreeResText(37), "37 %");
    EXPECT_EQ(TAboutBox::FreeResText(100), "100 %");
}

TEST_F(FormAboutTest, FormCreateFillsTheFigures) {
    auto box = NewBox();
    EXPECT_EQ(box->PhysMem->Caption(), "25,165,824 KB");
    // FreeRes shows the share in use, not the free one: (25165824 - 9437184) / 25165824 = 0.625,
    // rounded to 63 %.
    EXPECT_EQ(box->FreeRes->Caption(), "63 %");
    // Never cut and never over its label: a figure wider than its place grows to the right,
    // within the panel, which widens with the dialog when it must.
    const int labelsRight = std::max(box->Label3->Left() + box->Label3->Width(),
                                     box->Label4->Left() + box->Label4->Width());
    for (TLabel* figure : {box->PhysMem, box->FreeRes}) {
        const int text = figure->LabelWidget()->fontMetrics().horizontalAdvance(figure->Caption());
        EXPECT_GE(figure->Width(), text);
        EXPECT_EQ(figure->Left(), std::max(203, labelsRight + 6));
        // 265 is the figures' design right edge, 16 inside the panel's 281. With an unwidened
        // panel this and the next check together pin the edge to exactly 265.
        EXPECT_GE(figure->Left() + figure->Width(), 265);
        EXPECT_LE(figure->Left() + figure->Width(), box->Panel1->Width() - 16);
    }

    // A figure of 16 digits widens the panel and the dialog; OK keeps its place at the right.
    tree_.File("meminfo", MemInfo(1234567890123456, 617283945061728));
    // A second box is needed, as the first keeps the figures it was made with.
    auto wide = NewBox();
    EXPECT_EQ(wide->PhysMem->Caption(), "1,234,567,890,123,456 KB");
    // The panel, the dialog and OK must all move by this one amount. OK then keeps its gap of 5 to
    // the client edge: 212 + 77 = 289 of 294.
    const int grow = wide->ClientWidth() - 294;
    EXPECT_GT(grow, 0);
    EXPECT_EQ(wide->Panel1->Width(), 281 + grow);
    EXPECT_EQ(wide->PhysMem->Left() + wide->PhysMem->Width(), wide->Panel1->Width() - 16);
    EXPECT_EQ(wide->OKButton->Left(), 212 + grow);

    TAboutBox::SetMemInfoFile(tree_.Path("missing"));
    auto unread = NewBox();
    // An unreadable file gives a bare "0" without a unit, which sets it apart from a true reading
    // such as "0 %".
    EXPECT_EQ(unread->PhysMem->Caption(), "0");
    EXPECT_EQ(unread->FreeRes->Caption(), "0");

    // The figures are the machine's own by default.
    TAboutBox::SetMemInfoFile(savedMemInfo_);
    auto real = NewBox();
    // The numbers differ from machine to machine, so only the units and a total other than 0 can
    // be checked.
    EXPECT_TRUE(real->PhysMem->Caption().endsWith(" KB"));
    EXPECT_NE(real->PhysMem->Caption(), "0");
    EXPECT_TRUE(real->FreeRes->Caption().endsWith(" %"));
}

TEST_F(FormAboutTest, EveryOpeningIsAFreshDialogWithFreshFigures) {
    // Compared again after each showing: the same count means that the closed dialog no longer
    // belongs to Application.
    const int before = Application->ComponentCount();
    // All of the memory is available, so 0 % is in use; the second file has none available and
    // gives 100 %.
    tree_.File("meminfo", MemInfo(2048, 2048));
    QString first, second;
    WhileShown([&](TAboutBox& box) {
        first = box.PhysMem->Caption() + " / " + box.FreeRes->Caption();
        EXPECT_EQ(box.Owner(), Application);
        box.OKButton->Click();
    });
    EXPECT_EQ(Application->ComponentCount(), before);
    EXPECT_EQ(AboutBoxes(), 0);

    tree_.File("meminfo", MemInfo(4096, 0));
    WhileShown([&](TAboutBox& box) {
        second = box.PhysMem->Caption() + " / " + box.FreeRes->Caption();
        box.Close(); // the close box ends it too
    });
    // Compared after both showings: the second text differs only if the new dialog read the
    // rewritten file.
    EXPECT_EQ(first, "2,048 KB / 0 %");
    EXPECT_EQ(second, "4,096 KB / 100 %");
    EXPECT_EQ(Application->ComponentCount(), before);
    EXPECT_EQ(AboutBoxes(), 0);
}

TEST_F(FormAboutTest, EnterPressesTheDefaultOkButton) {
    TModalResult result = mrNone;
    WhileShown([&](TAboutBox& box) {
        QWidget* window = box.OKButton->Widget()->window();
        window->activateWindow();
        // A failed ASSERT leaves only this lambda. The dialog then stays up until the ten-second
        // timer cancels it, and result remains mrNone, so the last check fails too.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // Keys go to the widget with the focus, as a user's would; the window takes them when
        // nothing has it.
        QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget()
                                                               : window,
                        Qt::Key_Return);
        // Read while the box still exists, since it is gone once ShowAboutBox has returned.
        result = box.ModalResult();
    });
    EXPECT_EQ(result, mrOk);
}

TEST_F(FormAboutTest, PressingTheLinkOpensTheHomePage) {
    // Declared outside the block so that it outlives the override holding its address and can be
    // examined afterwards.
    RecordingOpener opener;
    {
        const test::TScopedOverride installed(SetShellOpener, &opener);
        WhileShown([&](TAboutBox& box) {
            // A whole click, pressed and released at one point inside the 257 by 13 link; the
            // single target expected below shows that the pair opens the page once, not twice.
            QTest::mousePress(box.ZelWebLink2->Widget(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(100, 5));
            QTest::mouseRelease(box.ZelWebLink2->Widget(), Qt::LeftButton, Qt::NoModifier,
                                QPoint(100, 5));
            box.OKButton->Click();
        });
    }
    // Fatal because the next line reads element 0, which an empty list does not have.
    ASSERT_EQ(opener.targets.size(), 1u);
    EXPECT_EQ(opener.targets[0], "https://tarnwell.example/");
}

} // namespace
