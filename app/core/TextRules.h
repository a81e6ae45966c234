// The lenient number reader, the two-way text choice and the rule that keeps short dates
// numeric: what the window, the scan harness and the benchmarks read and print alike.
#pragma once

#include "platform/rtl/SysUtils.h"

#include <QString>

// Reads a number out of free text: keeps only "-", "." and the digits, then converts
// strictly with the decimal separator of fs. Never fails: 0 for anything unreadable.
long double NumberFromText(const QString& Text, const vcl::TFormatSettings& fs);
long double NumberFromText(const QString& Text);

// TrueText when Flag is set, else FalseText.
QString ChooseText(bool Flag, const QString& TrueText, const QString& FalseText);

// A short date format that names the month (upper-cased it holds "MMM") becomes
// "dd/mm/yyyy"; a numeric one stays as it is.
void ForceNumericShortDate(vcl::TFormatSettings& fs);
// The rule above on vcl::FormatSettings. Runs once, after the locale's formats are loaded
// (StartModules does both in that order).
void FunctionLibStartup();
