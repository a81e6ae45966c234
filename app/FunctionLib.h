// The window program's message boxes, which behave under the busy cursor. The number
// reader and the start-up date rule are Qt Core only: app/core/TextRules.h.
#pragma once

#include "platform/vcl/Dialogs.h"

#include <QString>

// A modal box of that kind (warning or information) with the text and one "OK" button.
// The pointer is the normal arrow while the box is open; the screen cursor that was in
// force before comes back when it closes.
void ShowMessageBox(const QString& Text, vcl::TMsgDlgType DlgType);
// The same with a detail: the informative line under the text.
void ShowMessageBox(const QString& Text, vcl::TMsgDlgType DlgType, const QString& Detail);
// The warning beep, then a warning box captioned "Warning".
void ShowWarningBox(const QString& Text);
// The same with a detail line under the text, such as the reason of a failure.
void ShowWarningBox(const QString& Text, const QString& Detail);
// The information beep, then an information box captioned "Information".
void ShowInfoBox(const QString& Text);
