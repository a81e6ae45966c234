// Static text controls: the label base that link and version labels derive from, and the
// plain label that forms place.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/Messages.h"

class QLabel;

namespace vcl {

// A label draws its caption in its font and font colour. It takes no focus. A left-button
// press reaches WMLButtonDown at the press itself; the base handling there arms a click
// that a release over the label completes (OnClick).
class TCustomLabel : public TControl {
public:
    explicit TCustomLabel(TComponent* AOwner);
    ~TCustomLabel() override;

    // With AutoSize the label takes the size of its text whenever the text, the font or
    // the wrapping changes; with WordWrap as well it keeps its width and fits its height.
    bool AutoSize() const noexcept { return autoSize_; }
    void SetAutoSize(bool value);
    bool WordWrap() const noexcept { return wordWrap_; }
    void SetWordWrap(bool value);
    TAlignment Alignment() const noexcept { return alignment_; }
    void SetAlignment(TAlignment value);
    // A transparent label lets its parent show through; otherwise it fills with Color.
    bool Transparent() const noexcept { return transparent_; }
    void SetTransparent(bool value);

    // The colour of the text (the font's colour). Invalid means the desktop's window text.
    const QColor& FontColor() const noexcept { return fontColor_; }
    void SetFontColor(const QColor& value);

    void SetColor(const QColor& v) override;

    QLabel* LabelWidget() const;

    // WM_LBUTTONDOWN: WParam holds the MK_ key flags, LParam the position (x low, y high).
    virtual void WMLButtonDown(TMessage& Message);

    // Button-state flags of a mouse message's WParam.
    static constexpr WPARAM MK_LBUTTON = 0x0001;
    static constexpr WPARAM MK_RBUTTON = 0x0002;
    static constexpr WPARAM MK_SHIFT = 0x0004;
    static constexpr WPARAM MK_CONTROL = 0x0008;
    static constexpr WPARAM MK_MBUTTON = 0x0010;

protected:
    void TextChanged() override;
    void FontChanged() override;
    void Loaded() override;
    // Fits the bounds to the text when AutoSize is on.
    void AdjustBounds();

private:
    friend class LabelFace;
    void ApplyAlignment();
    void ApplyBackground();

    bool autoSize_ = true;
    bool wordWrap_ = false;
    bool transparent_ = false;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    QColor fontColor_;
    bool clickArmed_ = false;
};

// The plain label of a form.
class TLabel : public TCustomLabel {
public:
    explicit TLabel(TComponent* AOwner);
    ~TLabel() override;
};

} // namespace vcl
