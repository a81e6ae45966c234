// Dates and times as text, by the classic date/time tokens (see TFormatSettings).
#pragma once

#include "platform/rtl/DayNumbers.h"
#include "platform/rtl/FormatSettings.h"

#include <QString>

namespace vcl {

// The date as text in ShortDateFormat; years beyond 9999 keep all their digits.
QString DateToStr(TDayNumber day, const TFormatSettings& fs = FormatSettings);
// Classic date/time pictures, e.g. "h:mm ampm". Tokens (any case): d dd ddd dddd ddddd
// dddddd, m mm mmm mmmm (minutes right after an hour token), yy yyyy, h hh, n nn, s ss,
// z zzz, t tt, c, ampm am/pm a/p, "/" ":" and quoted literals.
QString FormatDateTime(const QString& format, TDateTime value,
                       const TFormatSettings& fs = FormatSettings);

} // namespace vcl
