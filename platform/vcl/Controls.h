// Visual controls: a component that owns one Qt widget and places it in its parent.
#pragma once

#include "platform/rtl/Classes.h"
#include "platform/vcl/Cursors.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace vcl {

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// The answer a modal form or message box ends with; a button with a modal result other
// than mrNone ends its modal form with it.
using TModalResult = int;
enum : TModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

class TWinControl;

class TControl : public TComponent {
public:
    // Takes ownership of widget; the widget is deleted with the control.
    TControl(TComponent* AOwner, QWidget* widget);
    ~TControl() override;

    QWidget* Widget() const noexcept { return widget_.data(); }
    // The control whose widget this is, or nullptr.
    static TControl* FromWidget(const QWidget* widget);

    void SetName(const QString& value) override;

    TWinControl* Parent() const noexcept { return parent_; }
    virtual void SetParent(TWinControl* value);

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    virtual void SetLeft(int v);
    virtual void SetTop(int v);
    virtual void SetWidth(int v);
    virtual void SetHeight(int v);
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    QRect BoundsRect() const { return {Left(), Top(), Width(), Height()}; }
    // Virtual so that a form, whose outer rectangle includes its frame, answers with its
    // client area also when asked through a TControl.
    virtual int ClientWidth() const;
    virtual int ClientHeight() const;

    virtual bool Visible() const { return visible_; }
    virtual void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const;
    void SetEnabled(bool v);

    TAlign Align() const noexcept { return align_; }
    void SetAlign(TAlign v);

    const QString& Hint() const noexcept { return hint_; }
    void SetHint(const QString& v) { hint_ = v; }

    TCursor Cursor() const noexcept { return cursor_; }
    virtual void SetCursor(TCursor v);

    virtual QString Caption() const { return caption_; }
    virtual void SetCaption(const QString& v);

    const QFont& Font() const noexcept { return font_; }
    virtual void SetFont(const QFont& v);
    bool ParentFont() const noexcept { return parentFont_; }
    void SetParentFont(bool v);

    const QColor& Color() const noexcept { return color_; }
    virtual void SetColor(const QColor& v);

    int TabOrder() const noexcept { return tabOrder_; }
    void SetTabOrder(int v);

    void Invalidate();
    void Repaint();

    TNotifyEvent OnClick;
    // Runs OnClick the way a user's click does: an escaping error goes to the application.
    virtual void Click();

protected:
    // A new caption or font has taken effect.
    virtual void TextChanged() {}
    virtual void FontChanged() {}
    // The parent's font changed and this control follows it.
    void ParentFontChanged(const QFont& f);

private:
    friend class TWinControl;
    QPointer<QWidget> widget_;
    TWinControl* parent_ = nullptr;
    bool visible_ = true;
    TAlign align_ = TAlign::alNone;
    QString hint_;
    TCursor cursor_ = crDefault;
    QString caption_;
    QFont font_;
    bool parentFont_ = true;
    QColor color_;
    int tabOrder_ = -1;
};

// A control that holds other controls and lays out the aligned ones.
class TWinControl : public TControl {
public:
    TWinControl(TComponent* AOwner, QWidget* widget);
    ~TWinControl() override;

    // The widget children are placed in (a form's client area, not its frame).
    virtual QWidget* ClientWidget() const { return Widget(); }

    int ControlCount() const noexcept { return static_cast<int>(controls_.size()); }
    TControl* Controls(int i) const { return controls_.at(static_cast<size_t>(i)); }

    void SetFont(const QFont& v) override;

    // Places aligned children in the client rectangle: top, bottom, left, right, then client.
    void AlignControls();
    // Puts the children's widgets in tab order.
    void UpdateTabOrder();

private:
    friend class TControl;
    void InsertControl(TControl* c);
    void RemoveControl(TControl* c);
    std::vector<TControl*> controls_;
    QObject* resizeWatcher_ = nullptr;
};

} // namespace vcl
