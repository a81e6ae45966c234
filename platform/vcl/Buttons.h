// The picture button: a push button with a glyph beside its caption, and the stock
// kinds (OK, Cancel, ...) that bring their caption, glyph and modal result.
#pragma once

#include "platform/vcl/StdCtrls.h"

#include <QPixmap>

namespace vcl {

enum class TBitBtnKind { bkCustom, bkOK, bkCancel, bkYes, bkNo, bkClose };
enum class TButtonLayout { blGlyphLeft, blGlyphRight };

class TBitBtn : public TButton {
public:
    explicit TBitBtn(TComponent* AOwner);
    ~TBitBtn() override;

    // A stock kind sets the caption, the glyph, the modal result and Default or Cancel;
    // those stay free to change afterwards. bkClose closes the button's form on a click.
    TBitBtnKind Kind() const noexcept { return kind_; }
    void SetKind(TBitBtnKind value);

    const QPixmap& Glyph() const noexcept { return glyph_; }
    void SetGlyph(const QPixmap& value);
    TButtonLayout Layout() const noexcept { return layout_; }
    void SetLayout(TButtonLayout value);
    // Pixels from the edge to the glyph; -1 centres glyph and caption together.
    int Margin() const noexcept { return margin_; }
    void SetMargin(int value);
    // Pixels between glyph and caption; -1 centres the caption in the room left.
    int Spacing() const noexcept { return spacing_; }
    void SetSpacing(int value);

    void Click() override;

    // Where glyph and caption start, measured from the content's near edge, for
    // content of `room` pixels: {glyph offset, caption offset}.
    struct Placement {
        int glyph;
        int text;
    };
    static Placement PlaceContent(int room, int glyphWidth, int textWidth, int margin, int spacing);

    // The glyph a stock kind brings (empty for bkCustom).
    static QPixmap KindGlyph(TBitBtnKind kind);

private:
    friend class BitBtnWidget;
    TBitBtnKind kind_ = TBitBtnKind::bkCustom;
    QPixmap glyph_;
    TButtonLayout layout_ = TButtonLayout::blGlyphLeft;
    int margin_ = -1;
    int spacing_ = 4;
};

} // namespace vcl
