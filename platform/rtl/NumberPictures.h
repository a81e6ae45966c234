// Numbers as text, by the classic number pictures.
#pragma once

#include "platform/rtl/FormatSettings.h"

#include <QString>

namespace vcl {

// Classic number pictures, e.g. "#,#" and `#,###" KB"`: "0" a digit always shown, "#" a
// digit shown when significant, "." the decimal separator, a "," among the integer
// placeholders groups thousands, quoted text is literal, up to three sections
// "positive;negative;zero" (no scientific form: "E" is literal). Rounds half away from
// zero; every integer below 2^64 comes out exactly, other values to 18 significant
// digits. An empty picture gives the general form (15 significant digits).
QString FormatFloat(const QString& picture, long double value,
                    const TFormatSettings& fs = FormatSettings);

} // namespace vcl
