// A form that paints its caption bar as a gradient from black at the left to the
// system caption colour at the right, with the icon, the caption in white and the
// caption buttons over it. The rest of the frame is the platform's.
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"

#include <QFont>
#include <array>
#include <optional>

class TGradientForm : public vcl::TForm {
public:
    explicit TGradientForm(vcl::TComponent* AOwner);
    ~TGradientForm() override;

    // Colours 64 and no gradient when inactive, the platform form's construction, then
    // the gradient table and the caption font.
    void Create() override;

    // The number of bands, 8 to 256; other values are dropped.
    int GradientColors() const noexcept { return gradientColors_; }
    void SetGradientColors(int Value);
    // Whether losing the activation paints the inactive gradient (else the platform's
    // flat inactive caption).
    bool GradientOnInactive() const noexcept { return gradientOnInactive_; }
    void SetGradientOnInactive(bool Value);

    // Row 0 holds the inactive colours, row 1 the active ones; entries from
    // GradientColors() on keep whatever they last held.
    vcl::TColor GradientTable(int row, int index) const;
    // The caption font, made once at construction; empty when the desktop gave none.
    const std::optional<QFont>& CaptionFont() const noexcept { return captionFont_; }

    // The caption bar in window coordinates (one pixel less high than the metric).
    vcl::TRect GetCaptionRect() const;
    // Where band k of count bands starts in a caption of the given width (band k
    // covers BandEdge(k) up to BandEdge(k + 1)); halves round to the even neighbour.
    static int BandEdge(int width, int count, int k);

protected:
    // The bare form's stored design.
    void Design() override;

    void WMNCActivate(vcl::TMessage& Message) override;
    void WMNCPaint(vcl::TMessage& Message) override;
    void WMSysColorChange(vcl::TMessage& Message) override;
    void WMSize(vcl::TMessage& Message) override;
    void WMSetCursor(vcl::TMessage& Message) override;

    void BuildGradientTable();
    // Composes the whole caption off-screen and copies it into dc (a canvas over the
    // whole window) at once; gives back the rectangle it covered.
    vcl::TRect PaintCaption(vcl::TCanvas& dc, bool Active);

private:
    void PaintGradientBands(vcl::TCanvas& c, const vcl::TRect& r, int row) const;
    void DrawCaptionIcon(vcl::TCanvas& c, vcl::TRect& r) const;
    void DrawCaptionText(vcl::TCanvas& c, const vcl::TRect& r) const;
    void DrawCaptionButtons(vcl::TCanvas& c, const vcl::TRect& r) const;
    bool IsToolWindowStyle() const;
    bool IsActiveWindow();

    int gradientColors_ = 64;
    bool gradientOnInactive_ = false;
    std::array<std::array<vcl::TColor, 256>, 2> gradientTable_{};
    std::optional<QFont> captionFont_;
};
