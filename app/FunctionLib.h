// Small routines the file survey shares: message boxes that behave under the busy cursor,
// a lenient number reader, a two-way text choice, and the start-up date format rule.
#pragma once

#include "platform/rtl/SysUtils.h"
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

// Reads a number out of free text: keeps only "-", "." and the digits, then converts
// strictly with the decimal separator of fs. Never fails: 0 for anything unreadable.
long double NumberFromText(const QString& Text, const vcl::TFormatSettings& fs);
long double NumberFromText(const QString& Text);

// TrueText when Flag is set, else FalseText.
QString ChooseText(bool Flag, const QString& TrueText, const QString& FalseText);

// A short date format that names the month (upper-cased it holds "MMM") becomes
// "dd/mm/yyyy"; a numeric one stays as it is.
void ForceNumericShortDate(vcl::TFormatSettings& fs);
// The module's start-up: the rule above on vcl::FormatSettings. Runs once, after the
// locale's formats are loaded and before the application is initialised.
void FunctionLibStartup();
