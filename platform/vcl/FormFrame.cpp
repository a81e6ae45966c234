/*
 * Lays out, hit-tests and paints the frame around a form's client area, and gives the default
 * answers to its non-client messages. Rectangles are worked out on each call from the border
 * style, the border icons, the window size and the system metrics, and painting and hit-testing
 * use the same ones, so they agree. A mouse press arrives as a hit code; sizing, the caption
 * double click and the system menu's choices turn it into WM_SYSCOMMAND, which comes back to be
 * carried out here. The icon's click timer links the press that opens the system menu with a
 * second one that closes the window.
 */
#include "platform/vcl/FormFrame.h"

#include "platform/vcl/AppServices.h"
#include "platform/vcl/FormMenuBar.h"
#include "platform/vcl/FormWindow.h"
#include "platform/vcl/MenuPopupLoop.h"
#include "platform/vcl/SystemMetrics.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QWhatsThis>
#include <algorithm>
#include <functional>

namespace vcl {

namespace {

// Looks at a popup menu's events before the menu does.
class MenuEventFilter : public QObject {
public:
    // The function returns true to swallow an event and false to let the menu have it.
    explicit MenuEventFilter(std::function<bool(QEvent*)> f) : f_(std::move(f)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        (void)watched;
        return f_(event);
    }

private:
    std::function<bool(QEvent*)> f_;
};

// The thickness of the frame the style has, from the metric of a sizing frame and that of
// a fixed one.
int BorderThickness(TBorderStyle s, int sizingMetric, int fixedMetric) {
    // The caller passes the width or the height metrics, so one switch serves both directions. A
    // borderless form gets 0.
    switch (s) {
    case bsSizeable:
    case bsSizeToolWin:
        return GetSystemMetrics(sizingMetric);
    case bsSingle:
    case bsDialog:
    case bsToolWindow:
        return GetSystemMetrics(fixedMetric);
    case bsNone:
        break;
    }
    return 0;
}

// The stock cursor over a hit-test area: the sizing arrows on the edges and corners.
int SizingCursor(int hit) {
    switch (hit) {
    case HTLEFT:
    case HTRIGHT:
        return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM:
        return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        return IDC_SIZENESW;
    default:
        // Fixed borders, the caption, its buttons and the menu bar land here.
        return IDC_ARROW;
    }
}

} // namespace

bool IsSizeable(TBorderStyle s) {
    return s == bsSizeable || s == bsSizeToolWin;
}
bool IsToolWindow(TBorderStyle s) {
    return s == bsToolWindow || s == bsSizeToolWin;
}

// ---------------------------------------------------------------------------------------
// Geometry

int TFormFrame::BorderWidth() const {
    return BorderThickness(form_.BorderStyle(), SM_CXFRAME, SM_CXDLGFRAME);
}

int TFormFrame::BorderHeight() const {
    return BorderThickness(form_.BorderStyle(), SM_CYFRAME, SM_CYDLGFRAME);
}

int TFormFrame::CaptionHeight() const {
    if (form_.BorderStyle() == bsNone) {
        return 0;
    }
    // Tool windows have the small caption. The height includes the one-pixel line below the bar,
    // which the layout and painting take off again.
    return GetSystemMetrics(IsToolWindow(form_.BorderStyle()) ? SM_CYSMCAPTION : SM_CYCAPTION);
}

TRect TFormFrame::CaptionBarRect() const {
    if (form_.BorderStyle() == bsNone) {
        return {};
    }
    const int fx = BorderWidth();
    const int fy = BorderHeight();
    // The right edge is kept from passing the left one: with a frame of 4 and a window 6 wide,
    // max(4, 2) = 4 gives an empty bar and not a negative width.
    return {fx, fy, std::max(fx, form_.WindowRect().Width() - fx), fy + CaptionHeight()};
}

TRect TFormFrame::MenuBarRect() const {
    if (!form_.MenuBar().Shown()) {
        return {};
    }
    const TRect cap = CaptionBarRect();
    // The menu bar is one row directly below the caption, as wide as the caption.
    return {cap.Left, cap.Bottom, cap.Right, cap.Bottom + GetSystemMetrics(SM_CYMENU)};
}

// The clamps keep the rectangle inside the window and never inverted. For a window 20 high with a
// frame of 4, a caption of 19 and no menu, top is min(23, 20) = 20 and bottom is max(20, 16) = 20:
// an empty client area. Without border and menu it is the whole window.
TRect TFormFrame::ClientRect() const {
    const int fx = BorderWidth();
    const int fy = BorderHeight();
    int top = fy + CaptionHeight();
    if (form_.MenuBar().Shown()) {
        top += GetSystemMetrics(SM_CYMENU);
    }
    const int w = form_.WindowRect().Width();
    const int h = form_.WindowRect().Height();
    return {std::min(fx, w), std::min(top, h), std::max(std::min(fx, w), w - fx),
            std::max(std::min(top, h), h - fy)};
}

// Places the buttons from the right edge inwards. A button the form lacks keeps its empty
// rectangle, which painting skips and hit-testing cannot match.
TCaptionButtons TFormFrame::CaptionButtons() const {
    TCaptionButtons b;
    const TBorderStyle style = form_.BorderStyle();
    const TBorderIcons icons = form_.BorderIcons();
    if (style == bsNone) {
        return b;
    }
    TRect cap = CaptionBarRect();
    cap.Bottom -= 1; // the line below the caption is not part of the bar
    if (icons.Contains(biSystemMenu) && (style == bsSingle || style == bsSizeable)) {
        // The icon is a square with one pixel free above and below: a bar of 18, without its line,
        // gives an icon of 16.
        const int s = cap.Height() - 2;
        b.Icon = {cap.Left + 1, cap.Top + 1, cap.Left + 1 + s, cap.Top + 1 + s};
    }
    TRect inner = cap;
    inner.Inflate(-2, -2);
    const int h = inner.Height();
    // A box is two wider than it is high. With a bar 18 high ending at 300, inner is 14 high and
    // ends at 298, so the first box runs from 282 to 298.
    TRect box{inner.Right - h - 2, inner.Top, inner.Right, inner.Bottom};
    // A tool window gets the close box alone, whatever its border icons say.
    if (IsToolWindow(style)) {
        b.Close = box;
        return b;
    }
    if (icons.Contains(biSystemMenu)) {
        b.Close = box;
        // Moves on by the box width, h + 2, and a gap of 2: from 282 to 264 in the example.
        // Without a system menu there is no close box and the next button takes the corner.
        box.Offset(-(h + 4), 0);
    }
    if (style == bsDialog) {
        if (icons.Contains(biHelp)) {
            b.Help = box;
        }
        return b;
    }
    // Maximise and minimise touch, with no gap: 264 to 280 and 248 to 264 in the example. Both get
    // a place even if the border icons lack them; CaptionButtonState then marks them inactive.
    b.Maximize = box;
    box.Offset(-(h + 2), 0);
    b.Minimize = box;
    return b;
}

// An empty result means that the form has no such button or that the code names none.
TRect TFormFrame::CaptionButtonRect(int hit) const {
    const TCaptionButtons b = CaptionButtons();
    switch (hit) {
    case HTCLOSE:
        return b.Close;
    case HTMAXBUTTON:
        return b.Maximize;
    case HTMINBUTTON:
        return b.Minimize;
    case HTHELP:
        return b.Help;
    case HTSYSMENU:
        return b.Icon;
    default:
        return {};
    }
}

// The inactive flag serves twice: painting draws the button with it, and ButtonDown ignores a
// press on it. A maximised form shows the restore picture in the maximise place.
unsigned TFormFrame::CaptionButtonState(int hit) const {
    const TBorderIcons icons = form_.BorderIcons();
    switch (hit) {
    case HTCLOSE:
        return DFCS_CAPTIONCLOSE;
    case HTMAXBUTTON:
        return (form_.WindowState() == wsMaximized ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX) |
               (icons.Contains(biMaximize) ? 0u : DFCS_INACTIVE);
    case HTMINBUTTON:
        return DFCS_CAPTIONMIN | (icons.Contains(biMinimize) ? 0u : DFCS_INACTIVE);
    case HTHELP:
        return DFCS_CAPTIONHELP;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------
// Hit-testing

int TFormFrame::HitTest(int screenX, int screenY) const {
    // From here on the point is measured from the window's corner, like the rectangles of the
    // layout.
    const int x = screenX - form_.WindowRect().Left;
    const int y = screenY - form_.WindowRect().Top;
    const int w = form_.WindowRect().Width();
    const int h = form_.WindowRect().Height();
    if (x < 0 || y < 0 || x >= w || y >= h) {
        return HTNOWHERE;
    }
    const TBorderStyle style = form_.BorderStyle();
    // The client area is tested before the frame. A borderless form has nothing else, so each
    // point inside it is client.
    if (style == bsNone || ClientRect().Contains(x, y)) {
        return HTCLIENT;
    }
    const int fx = BorderWidth();
    const int fy = BorderHeight();
    const bool inFrame = x < fx || x >= w - fx || y < fy || y >= h - fy;
    if (inFrame) {
        // A fixed or maximised form gives one plain border code, so its edges neither show sizing
        // arrows nor start sizing.
        if (!IsSizeable(style) || form_.WindowState() == wsMaximized) {
            return HTBORDER;
        }
        // Corners reach along the edges as far as a caption is high.
        const int corner = CaptionHeight() + fy;
        // With a caption of 19 and a frame of 4, corner is 23: the point (2, 10) is on the left
        // edge but counts as top left, while (2, 100) is plain left.
        const bool left = x < corner;
        const bool right = x >= w - corner;
        const bool top = y < corner;
        const bool bottom = y >= h - corner;
        if (x < fx) {
            // In a window too small to hold two corners both tests can be true; top is asked first
            // and wins over bottom, as left does over right below.
            return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
        }
        if (x >= w - fx) {
            return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
        }
        if (y < fy) {
            return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        }
        return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    }
    if (CaptionBarRect().Contains(x, y)) {
        // Buttons are tested before the caption, because they lie inside it. What is left over,
        // the line below the bar included, is caption and can be dragged.
        const TCaptionButtons b = CaptionButtons();
        if (b.Close.Contains(x, y)) {
            return HTCLOSE;
        }
        if (b.Maximize.Contains(x, y)) {
            return HTMAXBUTTON;
        }
        if (b.Minimize.Contains(x, y)) {
            return HTMINBUTTON;
        }
        if (b.Help.Contains(x, y)) {
            return HTHELP;
        }
        if (b.Icon.Contains(x, y)) {
            return HTSYSMENU;
        }
        return HTCAPTION;
    }
    if (MenuBarRect().Contains(x, y)) {
        return HTMENU;
    }
    return HTNOWHERE;
}

// ---------------------------------------------------------------------------------------
// Painting

void TFormFrame::Paint(const QRegion& clip, bool active) {
    const TBorderStyle style = form_.BorderStyle();
    if (style == bsNone) {
        return;
    }
    TWindowSurfaceDC dc(form_.Window());
    TCanvas& c = dc.Canvas();
    // All drawing below, the menu bar's too, is limited to this region, which is in window
    // coordinates.
    c.SelectClipRgn(&clip);
    const int w = form_.WindowRect().Width();
    const int h = form_.WindowRect().Height();
    const int fx = BorderWidth();
    const int fy = BorderHeight();

    // The frame: a raised edge, then the border colour.
    c.DrawEdge({0, 0, w, h}, EDGE_RAISED);
    const TColor border = IsSizeable(style)
                              ? GetSysColor(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER)
                              : GetSysColor(COLOR_BTNFACE);
    // The raised edge takes the outer two pixels, so the fills start at 2. The top and bottom
    // strips run the full width and the sides fill the space between them.
    c.FillRect({2, 2, w - 2, fy}, border);
    c.FillRect({2, h - fy, w - 2, h - 2}, border);
    c.FillRect({2, fy, fx, h - fy}, border);
    c.FillRect({w - fx, fy, w - 2, h - fy}, border);

    // The caption bar, flat, and the line below it.
    TRect bar = CaptionBarRect();
    c.FillRect({bar.Left, bar.Bottom - 1, bar.Right, bar.Bottom}, GetSysColor(COLOR_BTNFACE));
    bar.Bottom -= 1;
    c.FillRect(bar, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    const TCaptionButtons buttons = CaptionButtons();
    int textLeft = bar.Left + 2;
    if (!buttons.Icon.IsEmpty()) {
        // The form's own icon comes first, then the application's if there is one, then the stock
        // icon.
        const QIcon& own = form_.Icon();
        const QIcon icon = !own.isNull() ? own
                           : AppServices() != nullptr && !AppServices()->Icon().isNull()
                               ? AppServices()->Icon()
                               : StockApplicationIcon();
        c.DrawIconEx(buttons.Icon.Left, buttons.Icon.Top, icon, buttons.Icon.Width(),
                     buttons.Icon.Height());
        textLeft = buttons.Icon.Right + 3;
    }
    int textRight = bar.Right - 2;
    // The text ends two pixels before the leftmost button present. Empty rectangles are left out,
    // since their edges say nothing about the space taken.
    for (const TRect& r : {buttons.Close, buttons.Maximize, buttons.Minimize, buttons.Help}) {
        if (!r.IsEmpty()) {
            textRight = std::min(textRight, r.Left - 2);
        }
    }
    TNonClientMetrics ncm;
    // If the metrics cannot be read, the canvas keeps the font it has.
    if (GetNonClientMetrics(ncm)) {
        c.SelectFont(IsToolWindow(style) ? ncm.SmCaptionFont : ncm.CaptionFont);
    }
    c.SetBkMode(bkTransparent);
    c.SetTextColor(GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    // DT_NOPREFIX draws an "&" in the caption as it is and not as an underline mark.
    c.DrawText(form_.Caption(), {textLeft, bar.Top, textRight, bar.Bottom},
               DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    const TFormWindow& window = form_.Window();
    for (int hit : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON, HTHELP}) {
        const TRect r = CaptionButtonRect(hit);
        if (!r.IsEmpty()) {
            unsigned state = CaptionButtonState(hit);
            // The pushed look needs both: the window is tracking this button, and it reports the
            // button as down.
            if (window.PressedButton() == hit && window.PressedButtonDown()) {
                state |= DFCS_PUSHED;
            }
            c.DrawFrameControl(r, DFC_CAPTION, state);
        }
    }

    if (form_.MenuBar().Shown()) {
        form_.MenuBar().Paint(c);
    }
}

// ---------------------------------------------------------------------------------------
// The default non-client processing

void TFormFrame::DefaultHandler(TMessage& Message) {
    switch (Message.Msg) {
    case WM_NCPAINT: {
        const TRect wr = form_.WindowRect();
        QRegion clip(0, 0, wr.Width(), wr.Height());
        // 0 and 1 both stand for the whole frame. Other values are a pointer to a region in screen
        // coordinates, moved here to the window's corner; the sender must keep it alive during the
        // call.
        if (Message.WParam != 0 && Message.WParam != 1) {
            clip = reinterpret_cast<const QRegion*>(Message.WParam)->translated(-wr.Left, -wr.Top);
        }
        Paint(clip, form_.Active());
        Message.Result = 0;
        break;
    }
    case WM_NCACTIVATE: {
        const TRect wr = form_.WindowRect();
        // Paints by the state the message carries and not by form_.Active(), as the two may differ
        // while activation is changing. The result 1 lets the change go ahead.
        Paint(QRegion(0, 0, wr.Width(), wr.Height()), Message.WParam != 0);
        Message.Result = 1;
        break;
    }
    case WM_NCHITTEST:
        Message.Result = HitTest(GetXLParam(Message.LParam), GetYLParam(Message.LParam));
        break;
    case WM_SETCURSOR:
        // The low word is the hit code. The cast to short keeps negative codes negative; widened
        // without it, -1 would become 65535.
        SetCursorFor(static_cast<short>(LoWord(Message.LParam)));
        Message.Result = 1;
        break;
    case WM_SYSCOMMAND:
        SysCommand(static_cast<unsigned>(Message.WParam), Message.LParam);
        break;
    case WM_NCLBUTTONDOWN:
        ButtonDown(static_cast<int>(Message.WParam), Message.LParam);
        break;
    case WM_NCLBUTTONDBLCLK:
        DoubleClick(static_cast<int>(Message.WParam), Message.LParam);
        break;
    case WM_NCRBUTTONUP: {
        const int hit = static_cast<int>(Message.WParam);
        // The right button opens the system menu on release, and just over the caption or the
        // icon.
        if (hit == HTCAPTION || hit == HTSYSMENU) {
            ShowSystemMenu(QPoint(GetXLParam(Message.LParam), GetYLParam(Message.LParam)));
        }
        break;
    }
    default:
        break;
    }
}

void TFormFrame::SetCursorFor(int hit) {
    form_.SetFrameCursor(LoadCursor(SizingCursor(hit)));
}

void TFormFrame::ButtonDown(int hit, LPARAM lParam) {
    const QPoint pos(GetXLParam(lParam), GetYLParam(lParam));
    // The form comes to the front before the press is acted on, so a move, sizing or menu starts
    // on the active window.
    if (!form_.Active()) {
        form_.RaiseAndActivate();
    }
    switch (hit) {
    case HTCAPTION:
        // The drag is only armed with the press point; no move command is sent from here.
        form_.Window().ArmCaptionDrag(pos);
        break;
    case HTLEFT:
    case HTRIGHT:
    case HTTOP:
    case HTTOPLEFT:
    case HTTOPRIGHT:
    case HTBOTTOM:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT: {
        // Indexed by distance from HTLEFT, so the order must follow the consecutive hit codes.
        // HTTOP is two after HTLEFT and picks WMSZ_TOP.
        static constexpr unsigned kEdge[] = {WMSZ_LEFT,       WMSZ_RIGHT,      WMSZ_TOP,
                                             WMSZ_TOPLEFT,    WMSZ_TOPRIGHT,   WMSZ_BOTTOM,
                                             WMSZ_BOTTOMLEFT, WMSZ_BOTTOMRIGHT};
        // The edge travels in the low four bits of the command, where SysCommand takes it out
        // again. Sending a message lets the form's own handling see the command first.
        AppServices()->SendMessage(form_.Handle(), WM_SYSCOMMAND, SC_SIZE | kEdge[hit - HTLEFT],
                                   lParam);
        break;
    }
    case HTCLOSE:
    case HTMAXBUTTON:
    case HTMINBUTTON:
    case HTHELP:
        // A disabled maximise or minimise button swallows the press.
        if ((CaptionButtonState(hit) & DFCS_INACTIVE) == 0) {
            form_.Window().TrackButton(hit);
        }
        break;
    case HTSYSMENU: {
        const TRect icon = CaptionButtonRect(HTSYSMENU);
        // Must start before the menu opens, because ShowSystemMenu does not return until the menu
        // closes, and its event filter reads this timer meanwhile.
        sysMenuClick_.start();
        ShowSystemMenu(QPoint(form_.WindowRect().Left + icon.Left,
                              form_.WindowRect().Top + CaptionBarRect().Bottom));
        break;
    }
    case HTMENU:
        form_.MenuBar().OpenAt(pos);
        break;
    default:
        break;
    }
}

void TFormFrame::DoubleClick(int hit, LPARAM lParam) {
    const TBorderStyle style = form_.BorderStyle();
    const TBorderIcons icons = form_.BorderIcons();
    switch (hit) {
    case HTCAPTION:
        // The double click switches between maximised and restored, on the same conditions under
        // which the form has a system icon, plus the maximise icon.
        if (icons.Contains(biMaximize) && icons.Contains(biSystemMenu) &&
            (style == bsSizeable || style == bsSingle)) {
            AppServices()->SendMessage(
                form_.Handle(), WM_SYSCOMMAND,
                form_.WindowState() == wsMaximized ? SC_RESTORE : SC_MAXIMIZE, 0);
        }
        break;
    case HTSYSMENU:
        AppServices()->SendMessage(form_.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    default:
        // A second click on a button is one more press.
        ButtonDown(hit, lParam);
        break;
    }
}

// Serves the mouse, the keyboard and the system menu alike. The position is meaningful just for
// the commands that come from the mouse.
void TFormFrame::SysCommand(unsigned command, LPARAM lParam) {
    const QPoint pos(GetXLParam(lParam), GetYLParam(lParam));
    TFormWindow& window = form_.Window();
    // Masks off the low four bits, which carry a detail: SC_SIZE | WMSZ_TOP is 0xF003, so it
    // matches SC_SIZE and leaves edge 3.
    switch (command & 0xFFF0) {
    case SC_MOVE:
        // Any non-zero detail means a mouse move from the given point. The system menu posts plain
        // SC_MOVE, which starts the keyboard move.
        if ((command & 0x000F) != 0) {
            window.BeginMouseMove(pos);
        } else {
            window.BeginKeyboardMove();
        }
        break;
    case SC_SIZE:
        if ((command & 0x000F) != 0) {
            window.BeginMouseSize(command & 0x000F, pos);
        } else {
            window.BeginKeyboardSize();
        }
        break;
    case SC_MINIMIZE:
        form_.DoMinimize();
        break;
    case SC_MAXIMIZE:
        form_.DoMaximize();
        break;
    case SC_RESTORE:
        form_.DoRestore();
        break;
    case SC_CLOSE:
        // Closing goes on as WM_CLOSE, so the form's close handling decides whether the window
        // goes.
        AppServices()->SendMessage(form_.Handle(), WM_CLOSE, 0, 0);
        break;
    case SC_CONTEXTHELP:
        QWhatsThis::enterWhatsThisMode();
        break;
    case SC_KEYMENU:
        // A space is Alt+Space, the system menu. Without an icon it opens at the left end of the
        // caption bar, in both cases just below it.
        if (lParam == ' ') {
            const TRect icon = CaptionButtonRect(HTSYSMENU);
            ShowSystemMenu(QPoint(form_.WindowRect().Left +
                                      (icon.IsEmpty() ? CaptionBarRect().Left : icon.Left),
                                  form_.WindowRect().Top + CaptionBarRect().Bottom));
        } else {
            // Other characters are access keys of the menu bar, passed in lower case so that Shift
            // or Caps Lock makes no difference.
            form_.MenuBar().OpenByKey(QChar(static_cast<char16_t>(lParam)).toLower());
        }
        break;
    case SC_MOUSEMENU:
        ShowSystemMenu(pos);
        break;
    default:
        break;
    }
}

// Builds the menu from the form's present style and state, waits for a choice and posts it as a
// system command. It runs its own event loop, so other events are handled before it returns.
void TFormFrame::ShowSystemMenu(const QPoint& globalPos) {
    QMenu menu(&form_.Window());
    menu.setObjectName(QStringLiteral("systemMenu"));
    const TBorderStyle style = form_.BorderStyle();
    const TBorderIcons icons = form_.BorderIcons();
    const TWindowState state = form_.WindowState();
    const bool sizeable = IsSizeable(style);
    const bool dialog = style == bsDialog || IsToolWindow(style);
    // Each action carries its command as data, which is read back from the chosen action at the
    // end.
    auto add = [&](const QString& text, unsigned command, bool enabled) {
        QAction* a = menu.addAction(text);
        a->setData(command);
        a->setEnabled(enabled);
        return a;
    };
    if (!dialog) {
        add(QStringLiteral("&Restore"), SC_RESTORE, state != wsNormal);
    }
    add(QStringLiteral("&Move"), SC_MOVE, state == wsNormal);
    // A sizeable tool window counts as both sizeable and dialog, so it gets Size without the
    // minimise and maximise entries. A fixed single-border form shows Size, but disabled.
    if (sizeable || !dialog) {
        add(QStringLiteral("&Size"), SC_SIZE, sizeable && state == wsNormal);
    }
    if (!dialog) {
        add(QStringLiteral("Mi&nimise"), SC_MINIMIZE,
            icons.Contains(biMinimize) && state != wsMinimized);
        add(QStringLiteral("Ma&ximise"), SC_MAXIMIZE,
            icons.Contains(biMaximize) && state != wsMaximized);
    }
    menu.addSeparator();
    add(QStringLiteral("&Close\tAlt+F4"), SC_CLOSE, true);

    // A second click on the icon while its menu is open closes the window.
    bool closeByDoubleClick = false;
    const TRect icon = CaptionButtonRect(HTSYSMENU);
    // The filter captures locals by reference, which holds because it, the menu and the locals all
    // live until this function returns.
    MenuEventFilter filter([&](QEvent* e) {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
            const auto* me = static_cast<QMouseEvent*>(e);
            // The event is in screen coordinates and the icon rectangle in window coordinates, so
            // the window's corner is taken off first.
            const QPoint p = me->globalPosition().toPoint() -
                             QPoint(form_.WindowRect().Left, form_.WindowRect().Top);
            // The timer is valid only if a press on the icon opened this menu. Opened by Alt+Space
            // or a right click, the menu takes a press on the icon as an ordinary one.
            if (!icon.IsEmpty() && icon.Contains(p.x(), p.y()) && sysMenuClick_.isValid() &&
                sysMenuClick_.elapsed() <= QApplication::doubleClickInterval()) {
                closeByDoubleClick = true;
                menu.close();
                // Swallows the press, so the menu does not handle it as well after being closed.
                return true;
            }
        }
        return false;
    });
    menu.installEventFilter(&filter);
    QAction* chosen = nullptr;
    {
        // The inner braces end the loop scope as soon as the menu closes, before a command is
        // posted.
        TMenuLoopScope loop;
        chosen = menu.exec(globalPos);
    }
    // Ends the double-click period, so an old press cannot count when the menu is next opened
    // another way.
    sysMenuClick_.invalidate();
    if (closeByDoubleClick) {
        // Posted and not sent, so the command runs after this function has returned. The menu is a
        // local object with the window as its parent; destroying the window while it exists would
        // delete it a second time.
        AppServices()->PostMessage(form_.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (chosen != nullptr) {
        // No choice, after Escape or a click elsewhere, leaves chosen null and posts nothing.
        AppServices()->PostMessage(form_.Handle(), WM_SYSCOMMAND, chosen->data().toUInt(), 0);
    }
}

} // namespace vcl
