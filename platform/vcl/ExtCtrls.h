// Extra controls: the panel, the bevel line or frame, and the picture.
#pragma once

#include "platform/vcl/Controls.h"

#include <QIcon>
#include <QPixmap>

namespace vcl {

enum class TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };

// A container with an outer and an inner bevel and an optional centred caption.
class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* AOwner);
    ~TPanel() override;

    TPanelBevel BevelOuter() const noexcept { return bevelOuter_; }
    void SetBevelOuter(TPanelBevel value);
    TPanelBevel BevelInner() const noexcept { return bevelInner_; }
    void SetBevelInner(TPanelBevel value);
    int BevelWidth() const noexcept { return bevelWidth_; }
    void SetBevelWidth(int value);
    TAlignment Alignment() const noexcept { return alignment_; }
    void SetAlignment(TAlignment value);

protected:
    void TextChanged() override;

private:
    friend class PanelWidget;
    TPanelBevel bevelOuter_ = TPanelBevel::bvRaised;
    TPanelBevel bevelInner_ = TPanelBevel::bvNone;
    int bevelWidth_ = 1;
    TAlignment alignment_ = TAlignment::taCenter;
};

enum class TBevelShape {
    bsBox,
    bsFrame,
    bsTopLine,
    bsBottomLine,
    bsLeftLine,
    bsRightLine,
    bsSpacer
};
enum class TBevelStyle { bsLowered, bsRaised };

// A sunken or raised line or frame, drawn in the button shadow and highlight colours.
class TBevel : public TControl {
public:
    explicit TBevel(TComponent* AOwner);
    ~TBevel() override;

    TBevelShape Shape() const noexcept { return shape_; }
    void SetShape(TBevelShape value);
    TBevelStyle Style() const noexcept { return style_; }
    void SetStyle(TBevelStyle value);

private:
    friend class BevelWidget;
    TBevelShape shape_ = TBevelShape::bsBox;
    TBevelStyle style_ = TBevelStyle::bsLowered;
};

// Shows a picture. With AutoSize the control takes the picture's size; with Center a
// smaller picture sits in the middle; with Stretch it fills the control.
class TImage : public TControl {
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;

    const QPixmap& Picture() const noexcept { return picture_; }
    void SetPicture(const QPixmap& value);
    // An icon is shown at the classic icon size, 32 x 32, or the nearest it has.
    void SetPicture(const QIcon& icon);

    bool AutoSize() const noexcept { return autoSize_; }
    void SetAutoSize(bool value);
    bool Center() const noexcept { return center_; }
    void SetCenter(bool value);
    bool Stretch() const noexcept { return stretch_; }
    void SetStretch(bool value);

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

private:
    friend class ImageWidget;
    void AdjustSize();

    QPixmap picture_;
    bool autoSize_ = false;
    bool center_ = false;
    bool stretch_ = false;
};

} // namespace vcl
