/*
 * Lenient number reading, a two-way text choice and the rule that keeps short dates numeric.
 */
#include "app/core/TextRules.h"

namespace {

// Changes only a to z, whatever the locale, so "dd-mmm-yy" is recognised below as well as
// "dd-MMM-yy".
QString AsciiUpper(const QString& s) {
    QString out = s;
    for (QChar& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = QChar(c.unicode() - 'a' + 'A');
        }
    }
    return out;
}

} // namespace

long double NumberFromText(const QString& Text, const vcl::TFormatSettings& fs) {
    if (Text.isEmpty()) {
        return 0;
    }
    QString filtered;
    for (QChar c : Text) {
        if (c == '-' || c == '.' || (c >= '0' && c <= '9')) {
            filtered += c;
        }
    }
    long double value = 0;
    // Filtering leaves order and repeats alone: "12 days" becomes "12" and reads as 12, but "1-2"
    // stays "1-2", fails the conversion and gives 0.
    if (!vcl::TryStrToFloat(filtered, value, fs)) {
        return 0;
    }
    return value;
}

long double NumberFromText(const QString& Text) {
    return NumberFromText(Text, vcl::FormatSettings);
}

QString ChooseText(bool Flag, const QString& TrueText, const QString& FalseText) {
    return Flag ? TrueText : FalseText;
}

void ForceNumericShortDate(vcl::TFormatSettings& fs) {
    if (AsciiUpper(fs.ShortDateFormat).contains("MMM")) {
        fs.ShortDateFormat = "dd/mm/yyyy";
    }
}

void FunctionLibStartup() {
    ForceNumericShortDate(vcl::FormatSettings);
}
