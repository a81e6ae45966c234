/*
 * Copies the typed characters into a plain ASCII number with "." as its point and only then has
 * std::from_chars convert it, so the C locale plays no part.
 */
#include "platform/rtl/FloatText.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace vcl {

bool TryStrToFloat(const QString& text, long double& value, const TFormatSettings& fs) {
    std::string number;
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    const qsizetype bodyStart = i;
    auto digits = [&] {
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            number += static_cast<char>(text[i].unicode());
            ++i;
        }
    };
    digits();
    // Supplies the whole part a text may omit: ".5" becomes "0.5", a lone separator "0.".
    if (number.empty()) {
        number.push_back('0');
    }
    if (i < n && text[i] == fs.DecimalSeparator) {
        ++i;
        number += '.';
        digits();
    }
    // Refuses an empty text or a bare sign, as well as leftover characters.
    if (i == bodyStart || i != n) {
        return false;
    }
    long double v = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    // When the first character other than "0" is the point, the whole part is zero, so the number
    // was too small rather than too large.
    if (ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is refused.
        if (number.find_first_not_of('0') != number.find('.')) {
            return false;
        }
        v = 0;
    } else if (ec != std::errc() || end != number.data() + number.size()) {
        return false;
    }
    // Gives "-0" and negative underflow as plain zero, without a sign.
    value = v == 0 ? 0.0L : (negative ? -v : v);
    return true;
}

long double StrToFloat(const QString& text, const TFormatSettings& fs) {
    long double v = 0;
    if (!TryStrToFloat(text, v, fs)) {
        throw EConvertError(QString("'%1' is not a valid floating point value").arg(text));
    }
    return v;
}

} // namespace vcl
