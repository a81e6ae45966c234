/*
 * Translates stock cursor numbers into Qt cursor shapes and paints the application icon in memory,
 * so no image file is needed.
 */
#include "platform/vcl/StockResources.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace vcl {

QCursor LoadCursor(int id) {
    switch (id) {
    case IDC_IBEAM:
        return QCursor(Qt::IBeamCursor);
    case IDC_WAIT:
        return QCursor(Qt::WaitCursor);
    case IDC_CROSS:
        return QCursor(Qt::CrossCursor);
    case IDC_UPARROW:
        return QCursor(Qt::UpArrowCursor);
    // The F diagonal runs from top left to bottom right, the B diagonal from bottom left to top
    // right.
    case IDC_SIZENWSE:
        return QCursor(Qt::SizeFDiagCursor);
    case IDC_SIZENESW:
        return QCursor(Qt::SizeBDiagCursor);
    case IDC_SIZEWE:
        return QCursor(Qt::SizeHorCursor);
    case IDC_SIZENS:
        return QCursor(Qt::SizeVerCursor);
    case IDC_SIZEALL:
        return QCursor(Qt::SizeAllCursor);
    case IDC_NO:
        return QCursor(Qt::ForbiddenCursor);
    case IDC_APPSTARTING:
        return QCursor(Qt::BusyCursor);
    // IDC_ARROW and unknown numbers both end here.
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

QIcon StockApplicationIcon() {
    // A window: black outline, blue title bar, white inside.
    QImage img(32, 32, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels until it is filled.
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.fillRect(QRect(1, 3, 30, 26), Qt::black);
        // The blue covers rows 4 to 8 and the white starts at 10, so row 9 stays black as a
        // dividing line.
        p.fillRect(QRect(2, 4, 28, 5), QColor(0, 0, 128));
        p.fillRect(QRect(2, 10, 28, 18), Qt::white);
        p.fillRect(QRect(24, 5, 4, 3), QColor(192, 192, 192));
    }
    return QIcon(QPixmap::fromImage(img));
}

} // namespace vcl
