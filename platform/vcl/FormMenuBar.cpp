/*
 * Lays out, paints and runs a form's top-level menu items, driven by mouse presses, access keys
 * and a key filter on the application. Selection from the keyboard and an open popup are two
 * separate states that share hotItem_, so Open() leaves the first before it enters the second.
 * Presses and the selected bar's opening keys wait for a zero timer, then meet in Open(), which
 * runs one popup after another until no next item is given. The popup loop reports back through
 * PopupOpened() and PopupClosed(), and a press made meanwhile travels through switchTo_.
 */
#include "platform/vcl/FormMenuBar.h"

#include "platform/vcl/AppServices.h"
#include "platform/vcl/FormWindow.h"
#include "platform/vcl/MenuPopupLoop.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/SystemMetrics.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QTimer>

namespace vcl {

// The menu bar's part of the keyboard, over the whole application: F10 and Alt pressed and
// released alone select the bar of the form whose window has the keyboard; while the bar
// is selected its keys go to it, and a click anywhere or the loss of the activation ends it.
class MenuBarKeys : public QObject {
public:
    // Installed on qApp, the filter sees a key before the control with the focus does; Qt removes
    // it when this object is destroyed.
    explicit MenuBarKeys(TFormMenuBar& bar) : bar_(bar) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            return KeyPressed(watched, static_cast<QKeyEvent&>(*event));
        case QEvent::KeyRelease: {
            const auto& key = static_cast<QKeyEvent&>(*event);
            // The release decides, not the press, since only then is it known that no other key
            // came between. InForm() also passes over deliveries to objects that are not widgets,
            // and these leave altAlone_ set for the widget's own delivery.
            if (key.key() == Qt::Key_Alt && !key.isAutoRepeat() && altAlone_ && InForm(watched)) {
                altAlone_ = false;
                if (bar_.selected_) {
                    bar_.Deselect();
                } else {
                    bar_.Select();
                }
                return true;
            }
            return false;
        }
        case QEvent::MouseButtonPress:
            altAlone_ = false;
            if (bar_.selected_) {
                bar_.Deselect();
            }
            // The click is not swallowed: it ends the selection and still reaches what was
            // clicked.
            return false;
        case QEvent::WindowDeactivate:
            altAlone_ = false;
            if (bar_.selected_ && watched == &bar_.Window()) {
                bar_.Deselect();
            }
            return false;
        default:
            return false;
        }
    }

private:
    // Whether the event goes to a widget of this bar's form window.
    bool InForm(QObject* watched) const {
        auto* w = qobject_cast<QWidget*>(watched);
        return w != nullptr && w->window() == &bar_.Window() && bar_.Window().Form() != nullptr;
    }

    bool KeyPressed(QObject* watched, const QKeyEvent& key) {
        // A held Alt repeats its press. Skipping the repeats keeps them from setting altAlone_
        // again after another key has cleared it.
        if (key.isAutoRepeat() && key.key() == Qt::Key_Alt) {
            return false;
        }
        // Set before the tests below, so a key press that goes to another window clears it too.
        // Ctrl+Alt does not count as Alt alone, as the modifiers must be exactly Alt.
        altAlone_ = key.key() == Qt::Key_Alt && key.modifiers() == Qt::AltModifier;
        if (!InForm(watched) || !bar_.Shown()) {
            return false;
        }
        if (key.key() == Qt::Key_F10 && key.modifiers() == Qt::NoModifier) {
            if (bar_.selected_) {
                bar_.Deselect();
            } else {
                bar_.Select();
            }
            return true;
        }
        // Alt is let through even while the bar is selected: its release, handled in
        // eventFilter(), is what leaves the bar.
        if (!bar_.selected_ || key.key() == Qt::Key_Alt) {
            return false;
        }
        return bar_.SelectedKey(key.key(), key.text());
    }

    TFormMenuBar& bar_;
    // True from a lone Alt press until another key press, a mouse press or a deactivation. Alt
    // down, X pressed, Alt up: X clears it, so the release does not select the bar.
    bool altAlone_ = false;
};

TFormMenuBar::TFormMenuBar(IFormHost& form) : form_(form) {}

// Defined here, where QObject is a complete type, which keys_ needs to delete the filter it owns.
TFormMenuBar::~TFormMenuBar() = default;

bool TFormMenuBar::Shown() const {
    const TMainMenu* menu = form_.Menu();
    if (menu == nullptr || form_.BorderStyle() == bsNone) {
        return false;
    }
    const TMenuItem& root = menu->Items();
    for (int i = 0; i < root.Count(); ++i) {
        if (root.Items(i)->Visible()) {
            return true;
        }
    }
    return false;
}

std::vector<TRect> TFormMenuBar::ItemRects() const {
    std::vector<TRect> rects;
    if (!Shown()) {
        return rects;
    }
    const TRect bar = form_.MenuBarRect();
    TNonClientMetrics ncm;
    const QFont font = GetNonClientMetrics(ncm) ? ncm.MenuFont : QGuiApplication::font();
    const QFontMetrics fm(font);
    int x = bar.Left;
    const TMenuItem& root = form_.Menu()->Items();
    for (int i = 0; i < root.Count(); ++i) {
        const TMenuItem* item = root.Items(i);
        if (!item->Visible()) {
            // An empty box holds the hidden item's place, so an index into the boxes is also an
            // index into the menu's items.
            rects.push_back({});
            continue;
        }
        // The text is measured without its access-key mark, and 12 pixels are added for the space
        // around it. A 30-pixel caption starting at x = 4 gets the box 4 to 46, and the next one
        // starts at 46.
        const int w = fm.horizontalAdvance(StripHotkey(item->Caption())) + 12;
        rects.push_back({x, bar.Top, x + w, bar.Bottom - 1});
        x += w;
    }
    return rects;
}

TRect TFormMenuBar::ItemRect(int index) const {
    const std::vector<TRect> rects = ItemRects();
    return index >= 0 && index < static_cast<int>(rects.size()) ? rects[static_cast<size_t>(index)]
                                                                : TRect{};
}

int TFormMenuBar::ItemAt(const QPoint& windowPos) const {
    const std::vector<TRect> rects = ItemRects();
    for (size_t i = 0; i < rects.size(); ++i) {
        if (rects[i].Contains(windowPos.x(), windowPos.y())) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The menu is used without a null test, so the caller must paint only while Shown() is true.
void TFormMenuBar::Paint(TCanvas& c) const {
    const TRect bar = form_.MenuBarRect();
    c.FillRect(bar, GetSysColor(COLOR_MENU));
    TNonClientMetrics ncm;
    if (GetNonClientMetrics(ncm)) {
        c.SelectFont(ncm.MenuFont);
    } else {
        c.SelectFont(std::nullopt);
    }
    c.SetBkMode(bkTransparent);
    const std::vector<TRect> rects = ItemRects();
    const TMenuItem& root = form_.Menu()->Items();
    for (int i = 0; i < root.Count() && i < static_cast<int>(rects.size()); ++i) {
        const TMenuItem* item = root.Items(i);
        const TRect r = rects[static_cast<size_t>(i)];
        if (!item->Visible() || r.IsEmpty()) {
            continue;
        }
        TColor text = GetSysColor(COLOR_MENUTEXT);
        if (i == hotItem_) {
            c.FillRect(r, GetSysColor(COLOR_HIGHLIGHT));
            text = GetSysColor(COLOR_HIGHLIGHTTEXT);
        }
        if (!item->Enabled()) {
            // Disabled text is drawn twice: a light copy one pixel down and right, then the grey
            // text over it. The order matters, as the light copy would otherwise cover the grey.
            TRect shadow = r;
            shadow.Offset(1, 1);
            c.SetTextColor(GetSysColor(COLOR_BTNHIGHLIGHT));
            c.DrawText(item->Caption(), shadow, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
            text = GetSysColor(COLOR_GRAYTEXT);
        }
        c.SetTextColor(text);
        c.DrawText(item->Caption(), r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
}

void TFormMenuBar::UpdateAccessKeys() {
    // The old shortcuts go first; left in place, they would make the same Alt+key sequences
    // ambiguous with the new ones.
    for (QShortcut* s : accessKeys_) {
        delete s;
    }
    accessKeys_.clear();
    if (form_.Menu() == nullptr) {
        return;
    }
    // Made once, with the first menu, and kept when the menu is later removed; KeyPressed() then
    // passes keys on because Shown() is false.
    if (keys_ == nullptr) {
        keys_ = std::make_unique<MenuBarKeys>(*this);
    }
    const TMenuItem& root = form_.Menu()->Items();
    for (int i = 0; i < root.Count(); ++i) {
        const QChar key = root.Items(i)->AccessKey();
        if (key.isNull() || !root.Items(i)->Visible()) {
            continue;
        }
        auto* s = new QShortcut(QKeySequence(QStringLiteral("Alt+") + key.toUpper()), &Window());
        s->setContext(Qt::WindowShortcut);
        const auto open = [this, key] {
            AppServices()->SendMessage(form_.Handle(), WM_SYSCOMMAND, SC_KEYMENU,
                                       static_cast<LPARAM>(key.unicode()));
        };
        // A control with the same access key loses to the menu.
        QObject::connect(s, &QShortcut::activated, &Window(), open);
        // Two items with the same access key also end up here. The message carries the key and not
        // an index, so either shortcut asks for the same thing.
        QObject::connect(s, &QShortcut::activatedAmbiguously, &Window(), open);
        accessKeys_.push_back(s);
    }
}

void TFormMenuBar::OpenAt(const QPoint& globalPos) {
    // Screen to window coordinates: with the window at (100, 50), a point at (130, 75) becomes
    // (30, 25).
    const int index = ItemAt(globalPos - WindowOrigin());
    if (index >= 0) {
        Open(index);
    }
}

void TFormMenuBar::OpenByKey(QChar key) {
    if (form_.Menu() == nullptr) {
        return;
    }
    if (key.isNull()) {
        Select();
        return;
    }
    const TMenuItem& root = form_.Menu()->Items();
    for (int i = 0; i < root.Count(); ++i) {
        const TMenuItem* item = root.Items(i);
        // The first match ends the search even when it is disabled; Open() then does nothing.
        if (item->Visible() && item->AccessKey() == key) {
            Deselect();
            Open(i, true);
            return;
        }
    }
}

int TFormMenuBar::Neighbour(int index, int step) const {
    if (form_.Menu() == nullptr) {
        return -1;
    }
    const TMenuItem& root = form_.Menu()->Items();
    const int n = root.Count();
    for (int k = 1; k <= n; ++k) {
        // The remainder of a negative number is negative in C++, hence the added n: with 4 items,
        // index 0 and step -1 give -1, then 3. Index -1 with step 1 starts at 0. At k = n the
        // search is back at index itself, and an empty menu never gets as far as the division.
        const int i = ((index + step * k) % n + n) % n;
        if (root.Items(i)->Visible() && root.Items(i)->Enabled()) {
            return i;
        }
    }
    return -1;
}

void TFormMenuBar::Select() {
    // The selected_ test here and the one in Deselect() keep BeginMenuLoop() and EndMenuLoop() in
    // pairs. Without the looping_ test, hotItem_ would be overwritten while a popup uses it.
    if (selected_ || looping_ || !Shown()) {
        return;
    }
    const int first = Neighbour(-1, 1);
    if (first < 0) {
        return;
    }
    selected_ = true;
    hotItem_ = first;
    AppServices()->BeginMenuLoop();
    AppServices()->SetHint(GetLongHint(form_.Menu()->Items().Items(first)->Hint()));
    InvalidateBar();
}

void TFormMenuBar::Deselect() {
    if (!selected_) {
        return;
    }
    selected_ = false;
    hotItem_ = -1;
    AppServices()->EndMenuLoop();
    InvalidateBar();
}

bool TFormMenuBar::SelectedKey(int key, const QString& text) {
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int to = Neighbour(hotItem_, key == Qt::Key_Left ? -1 : 1);
        // With a single usable item Neighbour() returns the same index, and nothing needs
        // repainting.
        if (to >= 0 && to != hotItem_) {
            hotItem_ = to;
            AppServices()->SetHint(GetLongHint(form_.Menu()->Items().Items(to)->Hint()));
            InvalidateBar();
        }
        return true;
    }
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Copied before Deselect(), which sets hotItem_ to -1.
        const int index = hotItem_;
        Deselect();
        // After this key's event: the popup's own loop must not run inside the filter.
        QTimer::singleShot(0, &Window(), [this, index] {
            if (Window().Form() != nullptr) {
                Open(index, true);
            }
        });
        return true;
    }
    case Qt::Key_Escape:
        Deselect();
        return true;
    default:
        break;
    }
    if (!text.isEmpty() && text.at(0).isLetterOrNumber()) {
        const QChar wanted = text.at(0).toLower();
        const TMenuItem& root = form_.Menu()->Items();
        for (int i = 0; i < root.Count(); ++i) {
            if (root.Items(i)->Visible() && root.Items(i)->AccessKey() == wanted) {
                Deselect();
                // The index may be out of date when the timer fires, so Open() checks the count,
                // visibility and enabled state again.
                QTimer::singleShot(0, &Window(), [this, i] {
                    if (Window().Form() != nullptr) {
                        Open(i, true);
                    }
                });
                return true;
            }
        }
    }
    // Nothing else reaches the form while its bar is selected.
    return true;
}

void TFormMenuBar::Press(int index) {
    if (index < 0) {
        return;
    }
    // The window is the timer's context, so the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, &Window(), [this, index] { PressNow(index); });
}

void TFormMenuBar::PressNow(int index) {
    if (Window().Form() == nullptr) {
        return;
    }
    if (openPopup_ != nullptr) {
        // As a click on the bar while a popup is open: the open item closes, another opens.
        if (index != hotItem_) {
            switchTo_ = index;
        }
        openPopup_->close();
        return;
    }
    if (!form_.Active()) {
        form_.RaiseAndActivate();
    }
    Open(index);
}

void TFormMenuBar::Open(int index, bool fromKeyboard) {
    TMainMenu* menu = form_.Menu();
    // A bar that is not shown (a borderless form) has no item boxes to open a popup under.
    if (menu == nullptr || looping_ || !Shown()) {
        return;
    }
    // Must come before the popup loop: it ends the keyboard selection, and doing so later would
    // reset the hotItem_ that PopupOpened() sets.
    Deselect();
    looping_ = true;
    int next = index;
    bool byKey = fromKeyboard;
    // The menu is compared again on each round, as it may have been replaced while a popup ran.
    while (next >= 0 && form_.Menu() == menu) {
        const int current = next;
        next = -1;
        const TMenuItem& root = menu->Items();
        if (current >= root.Count()) {
            break;
        }
        TMenuItem* item = root.Items(current);
        if (!item->Visible() || !item->Enabled()) {
            break;
        }
        if (item->Count() == 0) {
            // A command right on the menu bar.
            item->Click();
            break;
        }
        TMenuPopupLoop popup(*this, root, current, byKey);
        popup.Run();
        next = popup.Next();
        byKey = popup.NextByKey();
        TMenuItem* chosen = popup.Chosen();
        // The command may have been removed while the popup ran, so chosen is used only if the
        // form still has this menu and the menu still contains the item. The menu is compared
        // first, before it is asked.
        if (chosen != nullptr && form_.Menu() == menu && menu->Contains(chosen)) {
            // Cleared before the click so that the command can itself open the bar; no member is
            // touched after it.
            looping_ = false;
            chosen->Click();
            return;
        }
    }
    looping_ = false;
}

QPoint TFormMenuBar::WindowOrigin() const {
    return {form_.WindowRect().Left, form_.WindowRect().Top};
}

QWidget& TFormMenuBar::PopupParent() const {
    return Window();
}

void TFormMenuBar::PopupOpened(int index, QMenu& popup) {
    hotItem_ = index;
    InvalidateBar();
    AppServices()->SetHint(GetLongHint(form_.Menu()->Items().Items(index)->Hint()));
    openPopup_ = &popup;
    switchTo_ = -1;
    // Told last, when OpenItem() already gives the new index.
    form_.MenuBarItemChanged(index);
}

int TFormMenuBar::PopupClosed(int index) {
    // The popup lives on the loop's stack, so the pointer must not be kept past this point.
    openPopup_ = nullptr;
    hotItem_ = -1;
    // Read before the reset, which keeps an old press from steering the next popup.
    const int pressed = switchTo_;
    switchTo_ = -1;
    InvalidateBar();
    form_.MenuBarItemChanged(index);
    return pressed;
}

void TFormMenuBar::InvalidateBar() {
    form_.InvalidateFrame(QRegion(form_.MenuBarRect().ToQRect()));
}

TFormWindow& TFormMenuBar::Window() const {
    return form_.Window();
}

} // namespace vcl
