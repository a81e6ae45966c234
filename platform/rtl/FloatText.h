// Real numbers read from text, strictly.
#pragma once

#include "platform/rtl/ConvertError.h"
#include "platform/rtl/FormatSettings.h"

#include <QString>

namespace vcl {

// Strict text-to-real: optional "-" or "+", digits, optionally DecimalSeparator and digits,
// at least one character after the sign, nothing else (no blanks, no exponent). A lone
// separator, with or without a sign, reads as zero. A value beyond the range of long
// double is refused.
bool TryStrToFloat(const QString& text, long double& value,
                   const TFormatSettings& fs = FormatSettings);
// As TryStrToFloat, raising EConvertError on a refused text.
long double StrToFloat(const QString& text, const TFormatSettings& fs = FormatSettings);

} // namespace vcl
