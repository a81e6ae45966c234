#include "platform/vcl/Menus.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/SystemMetrics.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace vcl;

TEST(Menus, AccessKeysAndStrippedCaptions) {
    struct Case {
        const char* caption;
        const char* stripped;
        char16_t key;
    } cases[] = {{"&File", "File", u'f'},
                 {"E&xit", "Exit", u'x'},
                 {"Search", "Search", 0},
                 {"A && B", "A & B", 0},
                 {"&&Save &As", "&Save As", u'a'},
                 {"Trailing&", "Trailing", 0},
                 {"-", "-", 0}};
    for (const Case& c : cases) {
        TMenuItem item(nullptr);
        item.SetCaption(QString::fromUtf8(c.caption));
        EXPECT_EQ(StripHotkey(item.Caption()), QString::fromUtf8(c.stripped)) << c.caption;
        EXPECT_EQ(item.AccessKey(), c.key == 0 ? QChar() : QChar(c.key)) << c.caption;
    }
    TMenuItem line(nullptr);
    line.SetCaption("-");
    EXPECT_TRUE(line.IsLine());
}

TEST(Menus, TheItemTreeIsApartFromOwnership) {
    TComponent owner(nullptr);
    TMainMenu menu(&owner);
    auto* file = new TMenuItem(&owner);
    auto* exit = new TMenuItem(&owner);
    auto* sub = new TMenuItem(&owner);
    menu.Items().Add(file);
    file->Add(exit);
    file->Insert(0, sub);
    EXPECT_EQ(file->Count(), 2);
    EXPECT_EQ(file->Items(0), sub);
    EXPECT_EQ(exit->Menu(), &menu);
    EXPECT_TRUE(menu.Contains(exit));
    EXPECT_THROW(exit->Add(file), Exception); // no cycles
    delete sub;                               // leaves its parent's list
    EXPECT_EQ(file->Count(), 1);
    delete file; // lets its children go
    EXPECT_EQ(exit->Parent(), nullptr);
    EXPECT_EQ(exit->Menu(), nullptr);
    EXPECT_EQ(menu.Items().Count(), 0);
}

class MenuBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = std::make_unique<TApplication>();
        Application->ErrorBoxHook = [this](const QString&, const QString& t) {
            errors_.push_back(t);
        };
        form_ = CreateForm<TForm>(Application);
        form_->SetBounds(50, 50, 400, 300);
        menu_ = new TMainMenu(form_);
        file_ = Item(&menu_->Items(), "&File");
        search_ = Item(file_, "Search");
        Item(file_, "-");
        exit_ = Item(file_, "E&xit");
        help_ = Item(&menu_->Items(), "&Help");
        about_ = Item(help_, "&About...");
        about_->SetHint("Shows the about box|About this program");
        form_->SetMenu(menu_);
        form_->Show();
        form_->Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_->Widget()));
    }
    void TearDown() override { app_.reset(); }

    TMenuItem* Item(TMenuItem* parent, const char* caption) {
        auto* item = new TMenuItem(form_);
        item->SetCaption(QString::fromUtf8(caption));
        item->OnClick = [this, item](TObject*) { clicked_.push_back(item); };
        parent->Add(item);
        return item;
    }
    // Runs check on the popup as soon as it is open; then closes whatever is still open.
    void WhenPopupOpens(std::function<void(QMenu*)> check) {
        QTimer::singleShot(0, [check] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            check(popup);
        });
    }
    QStringList Texts(QMenu* m) {
        QStringList t;
        for (QAction* a : m->actions()) {
            t << (a->isSeparator() ? QStringLiteral("-") : a->text());
        }
        return t;
    }

    std::unique_ptr<TApplication> app_;
    std::vector<QString> errors_;
    TForm* form_ = nullptr;
    TMainMenu* menu_ = nullptr;
    TMenuItem *file_, *search_, *exit_, *help_, *about_;
    std::vector<TMenuItem*> clicked_;
};

TEST_F(MenuBarTest, TheBarIsPaintedInTheFrame) {
    const TRect bar = form_->MenuBarRect();
    EXPECT_EQ(bar, (TRect{4, 23, 396, 42}));
    EXPECT_EQ(form_->ClientRectInWindow().Top, 42);
    const QImage img = form_->Widget()->grab().toImage();
    int text = 0;
    for (int y = bar.Top; y < bar.Bottom; ++y) {
        for (int x = bar.Left; x < bar.Left + 80; ++x) {
            text += img.pixelColor(x, y) == GetSysQColor(COLOR_MENU) ? 0 : 1;
        }
    }
    EXPECT_GT(text, 20); // "File" and "Help"
    EXPECT_EQ(img.pixelColor(bar.Right - 5, bar.Top + 5), GetSysQColor(COLOR_MENU));

    // Hiding every item takes the bar away.
    file_->SetVisible(false);
    help_->SetVisible(false);
    EXPECT_TRUE(form_->MenuBarRect().IsEmpty());
    EXPECT_EQ(form_->ClientRectInWindow().Top, 23);
}

TEST_F(MenuBarTest, ClickingABarItemOpensItsPopup) {
    QStringList texts;
    WhenPopupOpens([&](QMenu* popup) {
        ASSERT_NE(popup, nullptr);
        texts = Texts(popup);
        EXPECT_EQ(popup->pos().y(), form_->Top() + form_->MenuBarRect().Bottom);
        QTest::keyClick(popup, Qt::Key_X); // E&xit
    });
    QTest::mouseClick(form_->Widget(), Qt::LeftButton, {}, QPoint(15, 30));
    EXPECT_EQ(texts, (QStringList{"Search", "-", "E&xit"}));
    EXPECT_EQ(clicked_, std::vector<TMenuItem*>{exit_});
}

TEST_F(MenuBarTest, AltAndTheAccessKeyOpenTheMenu) {
    QString hint = "unset";
    WhenPopupOpens([&](QMenu* popup) {
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(Texts(popup), QStringList{"&About..."});
        QTest::keyClick(popup, Qt::Key_Down);
        hint = Application->Hint();
        QTest::keyClick(popup, Qt::Key_Return);
    });
    QTest::keyClick(form_->Widget(), Qt::Key_H, Qt::AltModifier);
    EXPECT_EQ(clicked_, std::vector<TMenuItem*>{about_});
    EXPECT_EQ(hint, "About this program");
}

TEST_F(MenuBarTest, ArrowKeysMoveAlongTheBar) {
    std::vector<QStringList> seen;
    std::function<void(QMenu*)> step = [&](QMenu* popup) {
        ASSERT_NE(popup, nullptr);
        seen.push_back(Texts(popup));
        if (seen.size() == 1) {
            WhenPopupOpens(step);
            QTest::keyClick(popup, Qt::Key_Right);
        } else if (seen.size() == 2) {
            WhenPopupOpens(step);
            QTest::keyClick(popup, Qt::Key_Right); // wraps round to File
        } else {
            QTest::keyClick(popup, Qt::Key_Escape);
        }
    };
    WhenPopupOpens(step);
    form_->Perform(WM_SYSCOMMAND, SC_KEYMENU, 'f');
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], QStringList{"&About..."});
    EXPECT_EQ(seen[2], seen[0]);
    EXPECT_TRUE(clicked_.empty());
}

TEST_F(MenuBarTest, AnErrorInAMenuHandlerIsShown) {
    search_->OnClick = [](TObject*) { throw Exception("No folder"); };
    WhenPopupOpens([&](QMenu* popup) {
        ASSERT_NE(popup, nullptr);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
    });
    form_->Perform(WM_SYSCOMMAND, SC_KEYMENU, 'f');
    EXPECT_EQ(errors_, std::vector<QString>{"No folder."});
}

TEST_F(MenuBarTest, TheSystemMenuSendsItsCommands) {
    QStringList texts;
    WhenPopupOpens([&](QMenu* popup) {
        ASSERT_NE(popup, nullptr);
        texts = Texts(popup);
        for (QAction* a : popup->actions()) {
            if (a->text() == "Ma&ximise") {
                popup->setActiveAction(a);
            }
        }
        QTest::keyClick(popup, Qt::Key_Return);
    });
    form_->Perform(WM_SYSCOMMAND, SC_KEYMENU, ' ');
    EXPECT_EQ(texts, (QStringList{"&Restore", "&Move", "&Size", "Mi&nimise", "Ma&ximise", "-",
                                  "&Close\tAlt+F4"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_->WindowState() == wsMaximized; }));
}

} // namespace
