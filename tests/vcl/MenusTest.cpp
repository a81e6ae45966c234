/*
 * Exercises the menu item tree, then the menu bar a form paints in its frame, with its popups and
 * accessibility interfaces. A popup runs its own event loop, so a click, key or Perform call that
 * opens one returns only after it has closed. Tests therefore schedule a check with WhenPopupOpens
 * first; it runs inside that loop, inspects the popup and sends the input that closes it. What
 * happened is then read from clicked_, errors_ or captured locals. Presses made through the
 * accessibility interface return at once instead, so those tests wait with qWaitFor.
 */
#include "platform/vcl/Menus.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SystemMetrics.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace vcl;

// Runs check on the popup as soon as one is open, or on nullptr when none opens in time.
void PollPopup(std::function<void(QMenu*)> check, QDeadlineTimer deadline, int interval) {
    // The lambda copies check and deadline because this call has returned by the time the timer
    // fires. The deadline is a fixed point in time, so passing it on to each retry does not extend
    // it.
    QTimer::singleShot(interval, [check, deadline] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (popup == nullptr && !deadline.hasExpired()) {
            PollPopup(check, deadline, 10);
            return;
        }
        // Reached once per poll chain: with the popup, or with nullptr after the deadline. A 200
        // ms deadline allows roughly twenty tries at 10 ms each.
        check(popup);
    });
}

const QString kPress = QAccessibleActionInterface::pressAction();
const QString kShowMenu = QAccessibleActionInterface::showMenuAction();

// A single ampersand marks the next character as access key, reported in lower case, and a doubled
// one stands for itself. In "&&Save &As" the pair becomes a literal "&" and the later single one
// picks 'a', leaving "&Save As". A key of 0 in the table means none.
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

// Each item has two links: the owner given to its constructor and the parent set by Add or Insert.
// Deleting file breaks only the parent link of exit, which stays alive and can still be queried
// afterwards.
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
    // exit sits two levels down, below file and the menu's root item, so the answer has to come
    // from further up than its direct parent.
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

// Gives every test an active form with two bar items: File, holding Search, a line and Exit, and
// Help, holding About. Chosen items are logged in clicked_ in order, unless a test replaces an
// item's OnClick.
class MenuBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Made first because the lines below reach it through the global Application pointer.
        app_ = std::make_unique<TApplication>();
        // Collects error texts in errors_, so a test can compare them and no message box waits for
        // an answer.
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
        // The bar splits a short hint from a long one; the part after it is what
        // Application->Hint() gives while the item is highlighted.
        about_->SetHint("Shows the about box|About this program");
        form_->SetMenu(menu_);
        form_->Show();
        form_->Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_->Widget()));
    }
    // Ends the application while errors_ and clicked_ still exist, since the hook and the click
    // handlers write to them through this. Left to the fixture's destructor, app_ would go last,
    // being declared first.
    void TearDown() override { app_.reset(); }

    TMenuItem* Item(TMenuItem* parent, const char* caption) {
        // The form owns the item, while parent only lists it in the tree. Add appends, so the
        // order of calls in SetUp is the order on screen.
        auto* item = new TMenuItem(form_);
        item->SetCaption(QString::fromUtf8(caption));
        item->OnClick = [this, item](TObject*) { clicked_.push_back(item); };
        parent->Add(item);
        return item;
    }
    // Runs check on the popup as soon as it is open, from within the popup's loop.
    void WhenPopupOpens(std::function<void(QMenu*)> check) {
        // The first look comes as soon as an event loop turns, then every 10 ms for up to five
        // seconds. Call this before the action that opens the popup, which would otherwise block
        // with nothing to close it.
        PollPopup(std::move(check), QDeadlineTimer(5000), 0);
    }
    QAccessibleInterface* WindowInterface() {
        return QAccessible::queryAccessibleInterface(form_->Widget());
    }
    // The menu bar's interface: the window's first child.
    QAccessibleInterface* Bar() {
        QAccessibleInterface* window = WindowInterface();
        // Only meaningful while the form has a menu: without one, child 0 is the client area.
        return window != nullptr && window->childCount() > 0 ? window->child(0) : nullptr;
    }
    QStringList Texts(QMenu* m) {
        QStringList t;
        for (QAction* a : m->actions()) {
            // Access-key ampersands are kept, so expected lists say "E&xit", not "Exit".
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
    // Window coordinates: a 4-pixel frame on each side of the 400-pixel form gives 4 to 396, and
    // the bar is 42 - 23 = 19 pixels high.
    EXPECT_EQ(bar, (TRect{4, 23, 396, 42}));
    EXPECT_EQ(form_->ClientRectInWindow().Top, 42);
    const QImage img = form_->Widget()->grab().toImage();
    int text = 0;
    for (int y = bar.Top; y < bar.Bottom; ++y) {
        for (int x = bar.Left; x < bar.Left + 80; ++x) {
            // Counts every pixel that is not the plain menu colour, which within these 80 columns
            // means the captions.
            text += img.pixelColor(x, y) == GetSysQColor(COLOR_MENU) ? 0 : 1;
        }
    }
    EXPECT_GT(text, 20); // "File" and "Help"
    // Looks at (391, 28), far to the right of the captions, where only background should be.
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
        // Screen coordinates: the form's top at 50 plus the bar's bottom at 42 puts the popup at
        // 92, directly under the bar.
        EXPECT_EQ(popup->pos().y(), form_->Top() + form_->MenuBarRect().Bottom);
        QTest::keyClick(popup, Qt::Key_X); // E&xit
    });
    // (15, 30) is in window coordinates, inside the bar and close to its left end, where File is.
    // The call returns after the X key has closed the popup, so texts is filled by then.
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
        // Read while the popup is still open and About is highlighted by the Down key.
        hint = Application->Hint();
        QTest::keyClick(popup, Qt::Key_Return);
    });
    QTest::keyClick(form_->Widget(), Qt::Key_H, Qt::AltModifier);
    EXPECT_EQ(clicked_, std::vector<TMenuItem*>{about_});
    EXPECT_EQ(hint, "About this program");
}

TEST_F(MenuBarTest, ABorderlessFormShowsNoBarAndOpensNoMenu) {
    form_->SetBorderStyle(bsNone);
    ASSERT_TRUE(form_->MenuBarRect().IsEmpty());
    bool opened = false;
    bool looked = false;
    // Called directly for its short deadline: no popup is the expected outcome here, and
    // WhenPopupOpens would spend five seconds finding that out. The looked flag tells "none
    // opened" from "not checked yet".
    PollPopup(
        [&](QMenu* popup) {
            opened = popup != nullptr;
            // A popup that opens against expectation is closed, so the test fails instead of
            // hanging in its loop.
            if (popup != nullptr) {
                popup->close();
            }
            looked = true;
        },
        QDeadlineTimer(200), 0);
    QTest::keyClick(form_->Widget(), Qt::Key_H, Qt::AltModifier);
    form_->PressMenuItem(0); // as assistive technology presses an item
    ASSERT_TRUE(QTest::qWaitFor([&] { return looked; }, 5000));
    EXPECT_FALSE(opened);
    EXPECT_TRUE(errors_.empty()) << errors_.front().toStdString();
    EXPECT_TRUE(clicked_.empty());

    // With its frame back the bar works again: nothing was left half open.
    form_->SetBorderStyle(bsSizeable);
    // Still true from the first half; without the reset the wait below would end before the second
    // check had run.
    looked = false;
    WhenPopupOpens([&](QMenu* popup) {
        opened = popup != nullptr;
        if (popup != nullptr) {
            QTest::keyClick(popup, Qt::Key_Escape);
        }
        looked = true;
    });
    form_->PressMenuItem(1);
    // Longer than the five-second deadline in WhenPopupOpens, so a popup that never opens is
    // reported through opened rather than as a timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return looked; }, 10000));
    EXPECT_TRUE(opened);
}

TEST_F(MenuBarTest, ArrowKeysMoveAlongTheBar) {
    std::vector<QStringList> seen;
    // Held in a named std::function so that it can schedule itself again. The three rounds see
    // File, Help and, after wrapping, File once more; the third presses Escape to end the
    // sequence.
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
    // Opens the popup whose access key is 'f' and returns only when the whole tour is over, so
    // seen can be compared straight away.
    form_->Perform(WM_SYSCOMMAND, SC_KEYMENU, 'f');
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], QStringList{"&About..."});
    EXPECT_EQ(seen[2], seen[0]);
    EXPECT_TRUE(clicked_.empty());
}

TEST_F(MenuBarTest, AnErrorInAMenuHandlerIsShown) {
    // Replaces the logging handler from Item. Search is the first entry, so one Down and Return
    // are enough to run it.
    search_->OnClick = [](TObject*) { throw Exception("No folder"); };
    WhenPopupOpens([&](QMenu* popup) {
        ASSERT_NE(popup, nullptr);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
    });
    form_->Perform(WM_SYSCOMMAND, SC_KEYMENU, 'f');
    // The text shown gains a closing full stop that the exception's message did not have.
    EXPECT_EQ(errors_, std::vector<QString>{"No folder."});
}

TEST_F(MenuBarTest, TheSystemMenuSendsItsCommands) {
    QStringList texts;
    WhenPopupOpens([&](QMenu* popup) {
        ASSERT_NE(popup, nullptr);
        texts = Texts(popup);
        for (QAction* a : popup->actions()) {
            // Found by its text, so the choice does not depend on how many entries come before it
            // or on which of them are enabled.
            if (a->text() == "Ma&ximise") {
                popup->setActiveAction(a);
            }
        }
        QTest::keyClick(popup, Qt::Key_Return);
    });
    // A space in place of an access key asks for the form's system menu.
    form_->Perform(WM_SYSCOMMAND, SC_KEYMENU, ' ');
    EXPECT_EQ(texts, (QStringList{"&Restore", "&Move", "&Size", "Mi&nimise", "Ma&ximise", "-",
                                  "&Close\tAlt+F4"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_->WindowState() == wsMaximized; }));
}

TEST_F(MenuBarTest, TheWindowsInterfaceHasTheMenuBarAboveTheClientArea) {
    QAccessibleInterface* window = WindowInterface();
    ASSERT_NE(window, nullptr);
    QAccessibleInterface* bar = Bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::MenuBar);
    EXPECT_EQ(bar->parent(), window);
    EXPECT_EQ(window->indexOfChild(bar), 0);
    QAccessibleInterface* client = window->child(1);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->object(), form_->ClientWidget());
    EXPECT_EQ(window->indexOfChild(client), 1);
    EXPECT_EQ(client->parent(), window);

    // Screen coordinates: the form's outer rectangle starts at 50, 50.
    const QRect barRect = bar->rect();
    // The bar's window rectangle moved by the form's position: 50 + 4 = 54 and 50 + 23 = 73, with
    // 396 - 4 = 392 by 42 - 23 = 19 as its size.
    EXPECT_EQ(barRect, QRect(54, 73, 392, 19));
    // QRect's bottom is the last row inside, here 73 + 19 - 1 = 91, so the client area may start
    // at 92 at the earliest.
    EXPECT_LE(barRect.bottom(), client->rect().top() - 1);
    EXPECT_FALSE(bar->state().invisible);

    struct Row {
        const char* name;
        const char* key;
    } rows[] = {{"File", "Alt+F"}, {"Help", "Alt+H"}};
    ASSERT_EQ(bar->childCount(), 2);
    // Where the next item must begin: the bar's left edge at first, then one past the previous
    // item's last column, so a gap or an overlap fails.
    int left = barRect.left();
    for (int i = 0; i < 2; ++i) {
        const Row& row = rows[i];
        QAccessibleInterface* item = bar->child(i);
        ASSERT_NE(item, nullptr) << row.name;
        EXPECT_EQ(item->role(), QAccessible::MenuItem) << row.name;
        EXPECT_EQ(item->text(QAccessible::Name), row.name);
        EXPECT_EQ(item->text(QAccessible::Accelerator), row.key);
        EXPECT_EQ(item->parent(), bar) << row.name;
        EXPECT_EQ(bar->indexOfChild(item), i) << row.name;
        const QAccessible::State state = item->state();
        EXPECT_TRUE(state.hasPopup && !state.invisible && !state.focused && !state.disabled)
            << row.name;
        QAccessibleActionInterface* actions = item->actionInterface();
        ASSERT_NE(actions, nullptr) << row.name;
        EXPECT_EQ(actions->actionNames(), (QStringList{kPress, kShowMenu})) << row.name;
        EXPECT_EQ(actions->keyBindingsForAction(kPress), QStringList{row.key}) << row.name;

        // The items sit side by side on the bar, where the form hit-tests its menu.
        const QRect r = item->rect();
        EXPECT_EQ(r.left(), left) << row.name;
        EXPECT_TRUE(barRect.contains(r)) << row.name;
        EXPECT_GT(r.width(), 12) << row.name;
        left = r.right() + 1;
        const QPoint c = r.center();
        EXPECT_EQ(form_->Perform(WM_NCHITTEST, 0, PointToLParam(c.x(), c.y())), HTMENU);
        EXPECT_EQ(bar->childAt(c.x(), c.y()), item) << row.name;
        EXPECT_EQ(window->childAt(c.x(), c.y()), bar) << row.name;
    }
    // Two pixels short of the right end the bar is empty, so there is no item to return.
    EXPECT_EQ(bar->childAt(barRect.right() - 2, barRect.center().y()), nullptr);
}

TEST_F(MenuBarTest, TheBarsInterfaceFollowsTheMenu) {
    // Fetched once and kept through all the changes below, so each answer must come from the
    // menu's present state and not from values stored at creation.
    QAccessibleInterface* help = Bar()->child(1);
    help_->SetEnabled(false);
    EXPECT_TRUE(help->state().disabled);
    // A disabled item offers no action, and so has no key binding to report for one.
    EXPECT_TRUE(help->actionInterface()->actionNames().isEmpty());
    EXPECT_TRUE(help->actionInterface()->keyBindingsForAction(kPress).isEmpty());

    help_->SetCaption("&Assist");
    EXPECT_EQ(help->text(QAccessible::Name), "Assist");
    EXPECT_EQ(help->text(QAccessible::Accelerator), "Alt+A");

    help_->SetVisible(false);
    EXPECT_TRUE(help->state().invisible);
    EXPECT_TRUE(help->rect().isEmpty());
    EXPECT_FALSE(Bar()->state().invisible);
    file_->SetVisible(false);
    EXPECT_TRUE(Bar()->state().invisible); // no item left, so no bar in the frame

    // Without a menu the client area is the window's first child.
    QAccessibleInterface* window = WindowInterface();
    // Compared as a difference, so the test does not depend on how many other children the window
    // has.
    const int withBar = window->childCount();
    form_->SetMenu(nullptr);
    EXPECT_EQ(window->childCount(), withBar - 1);
    EXPECT_EQ(window->child(0)->object(), form_->ClientWidget());
    // Taking the menu off the form makes the item's interface invalid although the item itself
    // lives on; setting the same menu again revives it.
    EXPECT_FALSE(help->isValid());
    form_->SetMenu(menu_);
    EXPECT_EQ(window->child(0)->role(), QAccessible::MenuBar);
    EXPECT_TRUE(help->isValid());
}

TEST_F(MenuBarTest, PressingABarItemsInterfaceOpensThePopupAsAClickDoes) {
    QAccessibleInterface* file = Bar()->child(0);
    QStringList texts;
    WhenPopupOpens([&](QMenu* popup) {
        ASSERT_NE(popup, nullptr);
        texts = Texts(popup);
        EXPECT_EQ(popup->pos().y(), form_->Top() + form_->MenuBarRect().Bottom);
        // These two states hold only while the popup is open, so they have to be read in here.
        EXPECT_TRUE(file->state().focused);
        EXPECT_TRUE(file->state().expanded);
        // The open popup is the item's child, and Qt's own interface reads it.
        ASSERT_EQ(file->childCount(), 1);
        QAccessibleInterface* menu = file->child(0);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->object(), popup);
        EXPECT_EQ(file->indexOfChild(menu), 0);
        // The separator counts as a child, which puts Exit at index 2.
        ASSERT_EQ(menu->childCount(), 3);
        QAccessibleInterface* search = menu->child(0);
        EXPECT_EQ(search->text(QAccessible::Name), "Search");
        EXPECT_EQ(menu->child(2)->text(QAccessible::Name), "Exit");
        // Chosen through the interface, not with the mouse or the keyboard.
        search->actionInterface()->doAction(kPress);
        // Should the choice leave the popup open, the test fails instead of waiting forever.
        QTimer::singleShot(2000, popup, [popup] { popup->close(); });
    });
    file->actionInterface()->doAction(kPress);
    // The caller is not held while the popup is open.
    EXPECT_TRUE(texts.isEmpty());
    // The popup opens, is read and closes within this wait, since the press above has only
    // requested it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !clicked_.empty(); }, 5000));
    EXPECT_EQ(texts, (QStringList{"Search", "-", "E&xit"}));
    EXPECT_EQ(clicked_, std::vector<TMenuItem*>{search_});
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(file->state().focused);
    EXPECT_EQ(file->childCount(), 0);
}

TEST_F(MenuBarTest, APressOnTheBarMovesToAnotherPopupAndClosesTheOpenOne) {
    QAccessibleInterface* file = Bar()->child(0);
    QAccessibleInterface* help = Bar()->child(1);
    std::vector<QStringList> seen;
    WhenPopupOpens([&](QMenu* popup) {
        ASSERT_NE(popup, nullptr);
        seen.push_back(Texts(popup));
        // Requested from inside File's popup, which must close to make way for Help's. Were it
        // still the active one at the next check, seen would hold File's entries twice and the
        // comparison below would fail.
        help->actionInterface()->doAction(kShowMenu);
        WhenPopupOpens([&](QMenu* next) {
            ASSERT_NE(next, nullptr);
            seen.push_back(Texts(next));
            EXPECT_TRUE(help->state().expanded);
            EXPECT_FALSE(file->state().focused);
            // Pressing the item whose popup is already open closes it without choosing anything,
            // so clicked_ stays empty.
            help->actionInterface()->doAction(kPress);
        });
    });
    file->actionInterface()->doAction(kPress);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return seen.size() == 2 && form_->OpenMenuItem() < 0; }, 5000));
    EXPECT_EQ(seen, (std::vector<QStringList>{{"Search", "-", "E&xit"}, {"&About..."}}));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(clicked_.empty());
}

} // namespace
