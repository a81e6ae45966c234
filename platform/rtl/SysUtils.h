// Number, date and time formatting and conversion, in the locale's conventions: one header
// for the callers that use several of them. Each subject has its own pair of files.
#pragma once

#include "platform/rtl/ConvertError.h"   // EConvertError
#include "platform/rtl/DateTokens.h"     // DateToStr, FormatDateTime
#include "platform/rtl/DayNumbers.h"     // TDayNumber, TDateTime, calendar conversions
#include "platform/rtl/FloatText.h"      // TryStrToFloat, StrToFloat
#include "platform/rtl/FormatSettings.h" // TFormatSettings, FormatSettings, the locales
#include "platform/rtl/NumberPictures.h" // FormatFloat
