// What a form's parts ask of the form and tell it. The parts are the frame
// (FormFrame.h), the menu bar (FormMenuBar.h), the Qt window (FormWindow.h), the
// accessibility bridge (FormAccessible.h) and the main menu (Menus.h). Each holds an
// IFormHost, never the form itself, so none of them includes Forms.h: the form sits above
// its parts and is the only one that knows them all.
//
// The frame's property types live here too, as the parts lay out and paint from them;
// Forms.h gives them to everyone else.
#pragma once

#include "platform/vcl/Graphics.h"
#include "platform/vcl/Messages.h"

#include <QString>
#include <initializer_list>

class QCursor;
class QIcon;
class QRect;
class QRegion;

namespace vcl {

class TFormFrame;
class TFormMenuBar;
class TFormWindow;
class TMainMenu;

enum TBorderStyle {
    bsNone = 0,
    bsSingle = 1,
    bsSizeable = 2,
    bsDialog = 3,
    bsToolWindow = 4,
    bsSizeToolWin = 5,
};

enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };

// A set of border icons.
class TBorderIcons {
public:
    constexpr TBorderIcons() = default;
    constexpr TBorderIcons(std::initializer_list<TBorderIcon> icons) {
        for (TBorderIcon i : icons) {
            bits_ |= Bit(i);
        }
    }
    constexpr bool Contains(TBorderIcon i) const { return (bits_ & Bit(i)) != 0; }
    constexpr TBorderIcons With(TBorderIcon i) const { return FromBits(bits_ | Bit(i)); }
    constexpr TBorderIcons Without(TBorderIcon i) const { return FromBits(bits_ & ~Bit(i)); }
    friend constexpr bool operator==(TBorderIcons, TBorderIcons) = default;

private:
    static constexpr unsigned Bit(TBorderIcon i) { return 1u << static_cast<unsigned>(i); }
    static constexpr TBorderIcons FromBits(unsigned b) {
        TBorderIcons s;
        s.bits_ = b;
        return s;
    }
    unsigned bits_ = 0;
};

enum TWindowState { wsNormal, wsMinimized, wsMaximized };

// The caption-button boxes of the default caption layout (empty when absent), in window
// coordinates.
struct TCaptionButtons {
    TRect Close, Maximize, Minimize, Help, Icon;
};

// The form as its parts see it. Implemented by TForm alone; a part gets it from the form
// that makes the part and never outlives it.
class IFormHost {
public:
    IFormHost() = default;
    IFormHost(const IFormHost&) = delete;
    IFormHost& operator=(const IFormHost&) = delete;

    // --- What the frame is laid out and painted from (the form's properties).
    virtual TBorderStyle BorderStyle() const noexcept = 0;
    virtual TBorderIcons BorderIcons() const noexcept = 0;
    virtual TWindowState WindowState() const noexcept = 0;
    virtual QString Caption() const = 0;
    // The form's own icon; null when it has none.
    virtual const QIcon& Icon() const noexcept = 0;
    // The menu shown in the menu bar, or nullptr.
    virtual TMainMenu* Menu() const noexcept = 0;
    // The outer rectangle in screen coordinates.
    virtual TRect WindowRect() const = 0;
    // Whether the form is the active window.
    virtual bool Active() const = 0;
    // The form as a message target: what the parts send their messages to.
    virtual HWND Handle() noexcept = 0;
    // Whether the classic construction has run; before it the window paints no frame.
    virtual bool HandleAllocated() const noexcept = 0;

    // --- The frame's geometry (window coordinates), as the frame lays it out.
    // The client area, the caption bar with the line below it, the menu bar's band.
    virtual TRect ClientRectInWindow() const = 0;
    virtual TRect CaptionBarRect() const = 0;
    virtual TRect MenuBarRect() const = 0;
    // A caption button's box and DrawFrameControl state by its hit-test code.
    virtual TRect CaptionButtonRect(int hit) const = 0;
    virtual unsigned CaptionButtonState(int hit) const = 0;

    // --- The other parts.
    virtual TFormWindow& Window() const noexcept = 0;
    virtual TFormFrame& Frame() const noexcept = 0;
    virtual TFormMenuBar& MenuBar() const noexcept = 0;

    // --- What the parts ask the form to do.
    // Brings the window to the top and makes it the active one.
    virtual void RaiseAndActivate() = 0;
    // The steps of the system commands SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE.
    virtual void DoMinimize() = 0;
    virtual void DoMaximize() = 0;
    virtual void DoRestore() = 0;
    // The pointer shape over the non-client area.
    virtual void SetFrameCursor(const QCursor& cursor) = 0;
    // Marks part of the non-client area (window coordinates) for a WM_NCPAINT.
    virtual void InvalidateFrame(const QRegion& region) = 0;
    // The menu (nullptr: none) and the menu's items changed.
    virtual void SetMenu(TMainMenu* menu) = 0;
    virtual void MenuChanged() = 0;
    // Item index of the menu bar opened or closed its popup (for assistive technology).
    virtual void MenuBarItemChanged(int index) = 0;

    // --- What the window tells the form.
    // Moves and sizes the outer rectangle (the window's own tracking of a move or size).
    virtual void ApplyGeometry(const QRect& outer) = 0;
    // The window was resized: lay out the client area, then WM_SIZE (force: even when
    // the size did not change).
    virtual void LayoutClient() = 0;
    virtual void NotifySize(bool force) = 0;
    // Activation and the desktop's own minimise and restore.
    virtual void ActivationChanged(bool active) = 0;
    virtual void DesktopStateChanged(bool minimized) = 0;

protected:
    ~IFormHost() = default;
};

} // namespace vcl
