// Menus: a form's main menu, drawn as the menu bar in the form's non-client area, whose
// items open popup menus.
//
// A caption marks its access key with "&" ("&File": Alt+F opens it); a caption of "-"
// is a separator line. Items are components (owned by whoever made them, usually the
// form); the tree of items is separate from ownership: an item destroyed on its own
// leaves its parent's list, and an item being destroyed lets its children go.
#pragma once

#include "platform/rtl/Classes.h"

#include <QString>
#include <vector>

class QMenu;

namespace vcl {

class IFormHost;
class TForm;
class TMainMenu;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    const QString& Caption() const noexcept { return caption_; }
    void SetCaption(const QString& v);
    bool IsLine() const { return caption_ == QStringLiteral("-"); }
    // The letter after the first single "&", lower-cased; null when there is none.
    QChar AccessKey() const;

    bool Enabled() const noexcept { return enabled_; }
    void SetEnabled(bool v);
    bool Visible() const noexcept { return visible_; }
    void SetVisible(bool v);
    bool Checked() const noexcept { return checked_; }
    void SetChecked(bool v);
    const QString& Hint() const noexcept { return hint_; }
    void SetHint(const QString& v) { hint_ = v; }

    // The item tree.
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    void Remove(TMenuItem* item);
    int Count() const noexcept { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const { return items_.at(static_cast<size_t>(index)); }
    TMenuItem* Parent() const noexcept { return parent_; }
    // The menu whose tree holds this item, or nullptr.
    TMainMenu* Menu() const;

    TNotifyEvent OnClick;
    // Runs OnClick as a user's choice does: an escaping error goes to the application.
    void Click();

private:
    friend class TMainMenu;
    void Changed();

    QString caption_;
    bool enabled_ = true;
    bool visible_ = true;
    bool checked_ = false;
    QString hint_;
    TMenuItem* parent_ = nullptr;
    TMainMenu* root_ = nullptr; // set on the root item of a menu only
    std::vector<TMenuItem*> items_;
};

class TMainMenu : public TComponent {
public:
    explicit TMainMenu(TComponent* AOwner);
    ~TMainMenu() override;

    // The root item; its children are the menu bar's items.
    TMenuItem& Items() noexcept { return items_; }
    const TMenuItem& Items() const noexcept { return items_; }

    // The form showing this menu, or nullptr.
    IFormHost* Form() const noexcept { return form_; }
    // Whether item is in this menu's tree.
    bool Contains(const TMenuItem* item) const;

    // Builds the popup of a menu-bar item (its children, with separators and submenus).
    // The popup's actions click the items when chosen.
    static void FillPopup(QMenu& popup, const TMenuItem& item);

private:
    friend class TForm;
    friend class TMenuItem;
    void Changed();

    TMenuItem items_;
    IFormHost* form_ = nullptr;
};

// Text without its "&" marks ("&&" gives one "&").
QString StripHotkey(const QString& caption);

} // namespace vcl
