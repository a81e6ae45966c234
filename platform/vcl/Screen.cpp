/*
 * Maps cursor numbers to Qt cursors and keeps at most one entry per object on Qt's stack of
 * override cursors. SetCursor pushes, changes or pops that entry, and overridden_ tells which of
 * the three is due. Cursors looks in the registered cursors first, then in a fixed table. The
 * first object built while the global Screen is empty takes that place until it is destroyed.
 */
#include "platform/vcl/Screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace vcl {

TScreen* Screen = nullptr;

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {
    if (Screen == nullptr) {
        Screen = this;
    }
}

TScreen::~TScreen() {
    // Qt's override stack outlives this object, so an entry left there would go on covering the
    // cursors of all windows.
    if (overridden_) {
        QGuiApplication::restoreOverrideCursor();
    }
    if (Screen == this) {
        Screen = nullptr;
    }
}

void TScreen::SetCursor(TCursor value) {
    if (value == cursor_) {
        return;
    }
    cursor_ = value;
    if (value == crDefault) {
        if (overridden_) {
            QGuiApplication::restoreOverrideCursor();
            overridden_ = false;
        }
        return;
    }
    // Changing the entry keeps the stack one deep: crHourGlass, then crHelp, then crDefault makes
    // one push, one change and one pop.
    if (overridden_) {
        QGuiApplication::changeOverrideCursor(Cursors(value));
    } else {
        QGuiApplication::setOverrideCursor(Cursors(value));
        overridden_ = true;
    }
}

QCursor TScreen::Cursors(TCursor index) const {
    auto it = custom_.find(index);
    if (it != custom_.end()) {
        return it->second;
    }
    switch (index) {
    case crNone:
        return QCursor(Qt::BlankCursor);
    case crCross:
        return QCursor(Qt::CrossCursor);
    case crIBeam:
        return QCursor(Qt::IBeamCursor);
    case crSizeNESW:
        return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS:
        return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE:
        return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE:
        return QCursor(Qt::SizeHorCursor);
    case crUpArrow:
        return QCursor(Qt::UpArrowCursor);
    case crHourGlass:
    case crSQLWait:
        return QCursor(Qt::WaitCursor);
    case crDrag:
    case crMultiDrag:
        return QCursor(Qt::DragCopyCursor);
    case crNoDrop:
    case crNo:
        return QCursor(Qt::ForbiddenCursor);
    case crHSplit:
        return QCursor(Qt::SplitHCursor);
    case crVSplit:
        return QCursor(Qt::SplitVCursor);
    case crAppStart:
        return QCursor(Qt::BusyCursor);
    case crHelp:
        return QCursor(Qt::WhatsThisCursor);
    case crHandPoint:
        return QCursor(Qt::PointingHandCursor);
    case crSizeAll:
        return QCursor(Qt::SizeAllCursor);
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

void TScreen::SetCursors(TCursor index, const QCursor& cursor) {
    custom_[index] = cursor;
    // Qt holds a copy of the cursor, so replacing the one now on show has to be passed on, or the
    // old picture would stay.
    if (overridden_ && index == cursor_) {
        QGuiApplication::changeOverrideCursor(cursor);
    }
}

int TScreen::Width() const {
    QScreen* s = QGuiApplication::primaryScreen();
    return s != nullptr ? s->geometry().width() : 0;
}

int TScreen::Height() const {
    QScreen* s = QGuiApplication::primaryScreen();
    return s != nullptr ? s->geometry().height() : 0;
}

} // namespace vcl
