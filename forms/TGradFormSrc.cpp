/*
 * Paints a form's caption bar itself and leaves the rest of the frame to the platform. The
 * activation, frame-paint and size handlers each open a window canvas and call PaintCaption, which
 * layers bands, icon, title and buttons on a memory surface and copies the result over in one
 * step. The band colours come from a table that has to agree with gradientColors_ and the system
 * colours, so it is rebuilt when either changes. Create fills that table and picks the caption
 * font.
 */
#include "forms/TGradFormSrc.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/SystemMetrics.h"

#include <cmath>
#include <memory>

using namespace vcl;

namespace {

// Nearest integer, an exact half going to the even neighbour.
int RoundHalfEven(double v) {
    // Relies on the default floating-point rounding mode: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(v));
}

// Puts a canvas's text state back when a drawing step ends, however it ends.
class TextStateGuard {
public:
    // Construct this before the first change to the canvas, since it restores what it finds here.
    // The canvas is held by reference and must outlive the guard.
    explicit TextStateGuard(TCanvas& c)
        : c_(c), font_(c.Font()), mode_(c.BkMode()), color_(c.TextColor()) {}
    ~TextStateGuard() {
        c_.SelectFont(font_);
        c_.SetBkMode(mode_);
        c_.SetTextColor(color_);
    }
    TextStateGuard(const TextStateGuard&) = delete;
    TextStateGuard& operator=(const TextStateGuard&) = delete;

private:
    TCanvas& c_;
    std::optional<QFont> font_;
    TBkMode mode_;
    TColor color_;
};

} // namespace

TGradientForm::TGradientForm(TComponent* AOwner) : TForm(AOwner) {}

TGradientForm::~TGradientForm() = default;

void TGradientForm::Create() {
    // Stored directly: no setter runs and nothing is repainted.
    gradientColors_ = 64;
    gradientOnInactive_ = false;
    TForm::Create();
    // Needs gradientColors_ to be set already, because the count decides the colour steps.
    BuildGradientTable();
    // Made once: a later change of the border style or the desktop's font keeps it.
    TNonClientMetrics ncm;
    if (GetNonClientMetrics(ncm)) {
        captionFont_ = IsToolWindowStyle() ? ncm.SmCaptionFont : ncm.CaptionFont;
    } else {
        // Without a font, DrawCaptionText keeps whichever one the canvas has selected.
        captionFont_.reset();
    }
}

void TGradientForm::Design() {
    TForm::Design();
    SetName(QStringLiteral("GradientForm"));
    SetCaption(QStringLiteral("GradientForm"));
    SetBounds(372, 254, 435, 293);
    SetFont(DesignFont(QStringLiteral("MS Sans Serif"), -11));
}

void TGradientForm::SetGradientColors(int Value) {
    // The upper limit is the table's row length; the lower one also keeps the divisor n - 1 in
    // BuildGradientTable above zero.
    if (Value == gradientColors_ || Value < 8 || Value > 256) {
        return;
    }
    gradientColors_ = Value;
    // Rebuilt before the frame is refreshed, so that a caption painted as a result finds colours
    // for the new count.
    BuildGradientTable();
    FrameChanged();
}

void TGradientForm::SetGradientOnInactive(bool Value) {
    if (Value == gradientOnInactive_) {
        return;
    }
    gradientOnInactive_ = Value;
    // An active form shows the active gradient either way.
    if (!IsActiveWindow()) {
        FrameChanged();
    }
}

TColor TGradientForm::GradientTable(int row, int index) const {
    // Both lookups are range-checked and throw std::out_of_range; a negative argument turns into a
    // huge index and throws as well.
    return gradientTable_.at(static_cast<size_t>(row)).at(static_cast<size_t>(index));
}

bool TGradientForm::IsToolWindowStyle() const {
    return BorderStyle() == bsToolWindow || BorderStyle() == bsSizeToolWin;
}

bool TGradientForm::IsActiveWindow() {
    return GetActiveWindow() == Handle();
}

void TGradientForm::BuildGradientTable() {
    const int n = gradientColors_;
    // The order fixes the meaning of the rows: PaintCaption picks row 1 for an active caption and
    // row 0 otherwise.
    const int colorIndex[2] = {COLOR_INACTIVECAPTION, COLOR_ACTIVECAPTION};
    for (size_t row = 0; row < 2; ++row) {
        const TColor c = GetSysColor(colorIndex[row]);
        // Dividing by n - 1 makes entry 0 black and the last entry the full caption colour. With
        // 64 colours and a channel of 128 the step is about 2.03, so entry 32 holds 65 and entry
        // 63 holds 128.
        const double sR = GetRValue(c) / static_cast<double>(n - 1);
        const double sG = GetGValue(c) / static_cast<double>(n - 1);
        const double sB = GetBValue(c) / static_cast<double>(n - 1);
        for (int i = 0; i < n; ++i) {
            gradientTable_[row][static_cast<size_t>(i)] =
                RGB(static_cast<unsigned>(RoundHalfEven(sR * i)),
                    static_cast<unsigned>(RoundHalfEven(sG * i)),
                    static_cast<unsigned>(RoundHalfEven(sB * i)));
        }
    }
}

TRect TGradientForm::GetCaptionRect() const {
    if (BorderStyle() == bsNone) {
        // The empty rectangle makes PaintCaption return before it draws anything.
        return {};
    }
    TRect r{0, 0, Width(), Height()};
    switch (BorderStyle()) {
    case bsSizeable:
    case bsSizeToolWin:
        r.Inflate(-GetSystemMetrics(SM_CXFRAME), -GetSystemMetrics(SM_CYFRAME));
        break;
    default:
        r.Inflate(-GetSystemMetrics(SM_CXDLGFRAME), -GetSystemMetrics(SM_CYDLGFRAME));
        break;
    }
    // With a frame of 4 and a caption metric of 19, a sizeable form 435 wide gets left 4, top 4,
    // right 431 and bottom 22, which is 18 high.
    r.Bottom = r.Top + GetSystemMetrics(IsToolWindowStyle() ? SM_CYSMCAPTION : SM_CYCAPTION) - 1;
    return r;
}

// Neighbouring bands compute their common edge with the same call, so they neither overlap nor
// leave a gap. For width 100 and 64 bands, edges 0, 1 and 2 fall at 0, 2 and 3, edge 8 rounds from
// 12.5 to 12, and edge 64 is 100. In a caption narrower than the count, some bands are empty.
int TGradientForm::BandEdge(int width, int count, int k) {
    const double b = width / static_cast<double>(count);
    return RoundHalfEven(b * k);
}

TRect TGradientForm::PaintCaption(TCanvas& dc, bool Active) {
    const TRect captionRect = GetCaptionRect();
    const int w = captionRect.Width();
    const int h = captionRect.Height();
    if (w <= 0 || h <= 0) {
        // Nothing to compose: a window too small for its caption.
        return captionRect;
    }
    // The surface goes with this scope, also when a step fails.
    TMemorySurface mem(w, h, dc.DevicePixelRatio());
    // From here on, coordinates are relative to the memory surface; the caption's window position
    // matters again only in the final copy.
    TRect local{0, 0, w, h};
    PaintGradientBands(mem.Canvas(), local, Active ? 1 : 0);
    local.Left += 1;
    if (BorderIcons().Contains(biSystemMenu) &&
        (BorderStyle() == bsSingle || BorderStyle() == bsSizeable)) {
        // Moves local.Left past the icon, so it has to run before the title is drawn.
        DrawCaptionIcon(mem.Canvas(), local);
    }
    DrawCaptionText(mem.Canvas(), local);
    // Drawn after the title, so the buttons cover a caption long enough to reach them.
    DrawCaptionButtons(mem.Canvas(), local);
    dc.Draw(captionRect.Left, captionRect.Top, mem.Canvas());
    return captionRect;
}

void TGradientForm::PaintGradientBands(TCanvas& c, const TRect& r, int row) const {
    const int w = r.Width();
    const int n = gradientColors_;
    for (int k = 0; k < n; ++k) {
        const int left = BandEdge(w, n, k);
        const int right = BandEdge(w, n, k + 1);
        c.FillRect({r.Left + left, r.Top, r.Left + right, r.Bottom},
                   gradientTable_[static_cast<size_t>(row)][static_cast<size_t>(k)]);
    }
}

void TGradientForm::DrawCaptionIcon(TCanvas& c, TRect& r) const {
    QIcon icon = Icon();
    if (icon.isNull() && Application != nullptr) {
        icon = Application->Icon();
    }
    if (icon.isNull()) {
        icon = StockApplicationIcon();
    }
    // The icon is a square with one pixel free above and below. In a caption 18 high it is 16
    // wide, so a left edge of 1 moves on to 18.
    const int s = r.Height() - 2;
    const int cx = GetSystemMetrics(SM_CXICON);
    const int cy = GetSystemMetrics(SM_CYICON);
    // Full size on black first, so transparent parts come out black, then stretched.
    TMemorySurface scratch(cx, cy, c.DevicePixelRatio());
    scratch.Canvas().FillRect({0, 0, cx, cy}, clBlack);
    scratch.Canvas().DrawIcon(0, 0, icon);
    c.StretchDraw({r.Left, r.Top + 1, r.Left + s, r.Top + 1 + s}, scratch.Canvas(), {0, 0, cx, cy});
    r.Left += s + 1;
}

void TGradientForm::DrawCaptionText(TCanvas& c, const TRect& r) const {
    TRect t = r;
    t.Left += 2;
    TextStateGuard guard(c);
    c.SetTextColor(clWhite);
    c.SetBkMode(bkTransparent);
    if (captionFont_) {
        c.SelectFont(captionFont_);
    }
    // The caption is shown as the desktop shows the title: an "&" is just a character.
    c.DrawText(Caption(), t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void TGradientForm::DrawCaptionButtons(TCanvas& c, const TRect& r) const {
    TRect inner = r;
    inner.Inflate(-2, -2);
    const int h = inner.Height();
    // Each button is two pixels wider than high. A caption 427 by 18 gives a height of 14 and puts
    // the first box at 409 to 425.
    TRect box{inner.Right - h - 2, inner.Top, inner.Right, inner.Bottom};
    if (IsToolWindowStyle()) {
        c.DrawFrameControl(box, DFC_CAPTION, DFCS_CAPTIONCLOSE);
        return;
    }
    if (BorderIcons().Contains(biSystemMenu)) {
        c.DrawFrameControl(box, DFC_CAPTION, DFCS_CAPTIONCLOSE);
        // Leaves a gap of two pixels beside the close button: the next box runs from 391 to 407.
        // Without a system menu the box stays put and the next button takes the rightmost place.
        box.Offset(-(h + 4), 0);
    }
    if (BorderStyle() == bsDialog) {
        if (BorderIcons().Contains(biHelp)) {
            c.DrawFrameControl(box, DFC_CAPTION, DFCS_CAPTIONHELP);
        }
        return;
    }
    // A button whose border icon is absent keeps its place but is drawn inactive.
    c.DrawFrameControl(box, DFC_CAPTION,
                       (WindowState() == wsMaximized ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX) |
                           (BorderIcons().Contains(biMaximize) ? 0u : DFCS_INACTIVE));
    // Moves by exactly one button width, so minimize touches its neighbour: 375 to 391 in the same
    // example.
    box.Offset(-(h + 2), 0);
    c.DrawFrameControl(box, DFC_CAPTION,
                       DFCS_CAPTIONMIN | (BorderIcons().Contains(biMinimize) ? 0u : DFCS_INACTIVE));
}

void TGradientForm::WMNCActivate(TMessage& Message) {
    // The message itself tells which state to paint, so the active window is not queried here.
    // When the condition fails, the platform form handles the deactivation.
    if (Message.WParam != 0 || gradientOnInactive_) {
        TWindowDC dc(*this);
        PaintCaption(dc.Canvas(), Message.WParam != 0);
        Message.Result = 1;
        return;
    }
    TForm::WMNCActivate(Message);
}

void TGradientForm::WMNCPaint(TMessage& Message) {
    TWindowDC dc(*this);
    TCanvas& c = dc.Canvas();
    const TRect wr = WindowRect();
    // The update region in screen coordinates, or 1 for the whole window: then a region
    // of the whole window is made here and freed at the end.
    std::unique_ptr<QRegion> created;
    QRegion* region = nullptr;
    if (Message.WParam > 1) {
        region = reinterpret_cast<QRegion*>(Message.WParam);
    } else {
        created = std::make_unique<QRegion>(wr.ToQRect());
        region = created.get();
    }
    c.SelectClipRgn(region);
    // The region is in screen coordinates and the canvas in window coordinates. For a window at
    // 100, 50 the clip moves by -100, -50, and it is moved back before it is read out below.
    c.OffsetClipRgn(-wr.Left, -wr.Top);
    const TRect captionRect = PaintCaption(c, IsActiveWindow());
    // Taken out only after the caption is painted; earlier, the clip would suppress the caption
    // itself.
    c.ExcludeClipRect(captionRect);
    c.OffsetClipRgn(wr.Left, wr.Top);
    // Overwrites the region in use, including one that came with the message, with the clip minus
    // the caption. The default handler receives this same object, so it must stay alive until that
    // call returns.
    c.GetClipRgn(*region);
    // The platform paints the rest of the frame and the menu bar, not the caption.
    TMessage rest{WM_NCPAINT, reinterpret_cast<WPARAM>(region), Message.LParam, 0};
    DefaultHandler(rest);
    Message.Result = rest.Result;
}

void TGradientForm::WMSysColorChange(TMessage& Message) {
    // Done before the base class handles the message, so that painting it may cause uses the new
    // colours.
    BuildGradientTable();
    TForm::WMSysColorChange(Message);
}

void TGradientForm::WMSize(TMessage& Message) {
    // Other kinds of resizing, such as minimizing, skip the painting but still reach the base
    // class.
    if (Message.WParam == SIZE_RESTORED || Message.WParam == SIZE_MAXIMIZED) {
        TWindowDC dc(*this);
        PaintCaption(dc.Canvas(), IsActiveWindow());
    }
    TForm::WMSize(Message);
}

void TGradientForm::WMSetCursor(TMessage& Message) {
    // The low word carries the hit-test code of the spot under the pointer.
    const unsigned hit = LoWord(Message.LParam);
    int cursor = 0;
    switch (hit) {
    case HTLEFT:
    case HTRIGHT:
        cursor = IDC_SIZEWE;
        break;
    case HTTOP:
    case HTBOTTOM:
        cursor = IDC_SIZENS;
        break;
    // Opposite corners are dragged along the same diagonal and so share a cursor.
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        cursor = IDC_SIZENWSE;
        break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        cursor = IDC_SIZENESW;
        break;
    default:
        break;
    }
    if (cursor != 0) {
        SetFrameCursor(LoadCursor(cursor));
        // A non-zero result marks the cursor as set; for spots off the sizing border the base
        // class decides.
        Message.Result = 1;
        return;
    }
    Message.Result = 0;
    TForm::WMSetCursor(Message);
}
