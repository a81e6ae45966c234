// The non-client frame of a form: the frame edges, the caption bar with its icon and
// buttons, and the band below it where the menu bar goes. It lays them out from the
// form's border style, border icons, window state and size, hit-tests and paints them,
// and does the default processing of the non-client messages: clicks and double clicks
// on the frame, the system command and the system menu.
#pragma once

#include "platform/vcl/FormHost.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Messages.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QRegion>

namespace vcl {

// Whether the style's frame can be dragged to size the form.
bool IsSizeable(TBorderStyle s);
// Whether the style is a tool window's: a small caption with only a close button.
bool IsToolWindow(TBorderStyle s);

// Part of a form, made and owned by it; it keeps no copy of the form's state, so every
// answer follows the form's current properties. Rectangles are in window coordinates
// (origin at the outer top-left corner) unless said otherwise.
class TFormFrame {
public:
    explicit TFormFrame(IFormHost& form) : form_(form) {}
    TFormFrame(const TFormFrame&) = delete;
    TFormFrame& operator=(const TFormFrame&) = delete;

    // The frame's thickness at the left and right, and at the top and bottom; 0 for bsNone.
    int BorderWidth() const;
    int BorderHeight() const;
    // The caption bar's height without the line below it; 0 for bsNone.
    int CaptionHeight() const;
    // The caption bar including the line below it; empty for bsNone.
    TRect CaptionBarRect() const;
    // The band below the caption bar; empty unless the form's menu bar is shown.
    TRect MenuBarRect() const;
    // What the frame, caption and menu bar leave: where the client widget goes.
    TRect ClientRect() const;

    // The caption-button boxes of the default caption layout (empty when absent).
    TCaptionButtons CaptionButtons() const;
    // The box of one caption button by its hit-test code (HTCLOSE, HTSYSMENU, ...).
    TRect CaptionButtonRect(int hit) const;
    // The DrawFrameControl state of a caption button: its glyph, DFCS_INACTIVE when the
    // border icons disable it; 0 for a code that is not a button.
    unsigned CaptionButtonState(int hit) const;

    // The HT* code of a point in screen coordinates.
    int HitTest(int screenX, int screenY) const;

    // Paints the frame, the caption bar and the menu bar within clip, in the active or
    // inactive colours.
    void Paint(const QRegion& clip, bool active);

    // The default processing of the non-client messages (WM_NCPAINT, WM_NCACTIVATE,
    // WM_NCHITTEST, WM_SETCURSOR, WM_SYSCOMMAND, WM_NCLBUTTONDOWN, WM_NCLBUTTONDBLCLK,
    // WM_NCRBUTTONUP); any other message is left as it is.
    void DefaultHandler(TMessage& Message);

private:
    void SysCommand(unsigned command, LPARAM lParam);
    void ButtonDown(int hit, LPARAM lParam);
    void DoubleClick(int hit, LPARAM lParam);
    void SetCursorFor(int hit);
    // Runs the system menu at globalPos and posts the command chosen from it.
    void ShowSystemMenu(const QPoint& globalPos);

    IFormHost& form_;
    // When the caption icon was last pressed: a second press soon after closes the form.
    QElapsedTimer sysMenuClick_;
};

} // namespace vcl
