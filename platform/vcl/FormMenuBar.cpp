#include "platform/vcl/FormMenuBar.h"

#include "platform/vcl/FormWindow.h"
#include "platform/vcl/MenuPopupLoop.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/SystemMetrics.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QTimer>

namespace vcl {

bool TFormMenuBar::Shown() const {
    const TMainMenu* menu = form_.menu_;
    if (menu == nullptr || form_.borderStyle_ == bsNone) {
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
    const TMenuItem& root = form_.menu_->Items();
    for (int i = 0; i < root.Count(); ++i) {
        const TMenuItem* item = root.Items(i);
        if (!item->Visible()) {
            rects.push_back({});
            continue;
        }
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
    const TMenuItem& root = form_.menu_->Items();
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
    for (QShortcut* s : accessKeys_) {
        delete s;
    }
    accessKeys_.clear();
    if (form_.menu_ == nullptr) {
        return;
    }
    const TMenuItem& root = form_.menu_->Items();
    for (int i = 0; i < root.Count(); ++i) {
        const QChar key = root.Items(i)->AccessKey();
        if (key.isNull() || !root.Items(i)->Visible()) {
            continue;
        }
        auto* s = new QShortcut(QKeySequence(QStringLiteral("Alt+") + key.toUpper()), &Window());
        s->setContext(Qt::WindowShortcut);
        const auto open = [this, key] {
            Application->SendMessage(form_.Handle(), WM_SYSCOMMAND, SC_KEYMENU,
                                     static_cast<LPARAM>(key.unicode()));
        };
        // A control with the same access key loses to the menu.
        QObject::connect(s, &QShortcut::activated, &Window(), open);
        QObject::connect(s, &QShortcut::activatedAmbiguously, &Window(), open);
        accessKeys_.push_back(s);
    }
}

void TFormMenuBar::OpenAt(const QPoint& globalPos) {
    const int index = ItemAt(globalPos - QPoint(form_.Left(), form_.Top()));
    if (index >= 0) {
        Open(index);
    }
}

void TFormMenuBar::OpenByKey(QChar key) {
    if (form_.menu_ == nullptr) {
        return;
    }
    const TMenuItem& root = form_.menu_->Items();
    for (int i = 0; i < root.Count(); ++i) {
        const TMenuItem* item = root.Items(i);
        if (item->Visible() && (key.isNull() || item->AccessKey() == key)) {
            Open(i);
            return;
        }
    }
}

void TFormMenuBar::Press(int index) {
    if (index < 0) {
        return;
    }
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

void TFormMenuBar::Open(int index) {
    TMainMenu* menu = form_.menu_;
    if (menu == nullptr || looping_) {
        return;
    }
    looping_ = true;
    int next = index;
    while (next >= 0 && form_.menu_ == menu) {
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
        TMenuPopupLoop popup(*this, root, current);
        popup.Run();
        next = popup.Next();
        TMenuItem* chosen = popup.Chosen();
        if (chosen != nullptr && form_.menu_ == menu && menu->Contains(chosen)) {
            looping_ = false;
            chosen->Click();
            return;
        }
    }
    looping_ = false;
}

void TFormMenuBar::InvalidateBar() {
    form_.InvalidateFrame(QRegion(form_.MenuBarRect().ToQRect()));
}

TFormWindow& TFormMenuBar::Window() const {
    return *form_.window_;
}

} // namespace vcl
