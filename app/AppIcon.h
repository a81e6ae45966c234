// The program's icon, drawn for it: a drawing (icons/dormavik.svg) and pictures made from
// it at the usual sizes, 16 to 256 pixels, kept in the program's resources.
#pragma once

#include <QIcon>

// The icon with every size; the same object each time.
const QIcon& AppIcon();
