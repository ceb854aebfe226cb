// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/localeformats.h"

namespace sys {

namespace {

// One piece of a Qt date or time format: a run of one field letter, or literal text.
struct Token {
    QChar letter; // null for literal text
    int count = 0;
    QString literal;
};

// Splits a format from left to right: "dd/MM/yyyy" becomes d×2, "/", M×2, "/", y×4. Each unquoted
// literal character is a token of its own, while a quoted text is one token, so letters inside
// quotes are never taken for fields.
QList<Token> tokenize(const QString &format)
{
    QList<Token> tokens;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'\'') { // quoted literal; '' is a quote
            QString text;
            ++i;
            // An unclosed quote runs to the end of the format; the step after it then passes the
            // end and the outer loop stops.
            while (i < format.size() && format[i] != u'\'')
                text += format[i++];
            ++i;
            tokens.append({QChar(), 0, text.isEmpty() ? QStringLiteral("'") : text});
        } else if (c.isLetter() && c.unicode() < 128) {
            qsizetype end = i;
            while (end < format.size() && format[end] == c)
                ++end;
            tokens.append({c, int(end - i), {}});
            i = end;
        } else {
            // Letters outside ASCII land here as well, so the "年" in "yyyy年M月d日" is literal text
            // and not a field.
            tokens.append({QChar(), 0, QString(c)});
            ++i;
        }
    }
    return tokens;
}

// A character that can stand between two numbers: not a blank, a letter or a
// direction mark.
bool isSeparatorCandidate(QChar c)
{
    return !c.isSpace() && !c.isLetterOrNumber() && c.category() != QChar::Other_Format;
}

// Fills in the date part of its own copy of `formats`, leaving the time settings as they came. No
// value means that the format is not a plain day, month and year, and the caller's formats are
// untouched.
std::optional<DateFormats> numericShortDate(const QString &format, DateFormats formats)
{
    formats.dateFields.clear();
    bool separatorFound = false;
    for (const Token &token : tokenize(format)) {
        if (token.letter.isNull()) {
            // Only text between the first and second fields can give the separator. In "d. M.
            // yyyy" the dot is taken and the blank after it is passed over.
            if (!separatorFound && formats.dateFields.size() == 1) {
                for (QChar c : token.literal) {
                    if (isSeparatorCandidate(c)) {
                        formats.dateSeparator = c;
                        separatorFound = true;
                        break;
                    }
                }
            }
            continue;
        }
        const char letter = token.letter == u'd' ? 'd' : token.letter == u'M' ? 'm' : token.letter == u'y' ? 'y' : '\0';
        if (!letter)
            continue;
        if ((letter == 'd' || letter == 'm') && token.count > 2)
            return std::nullopt; // a weekday or month name: not numeric
        // A year becomes 4 digits for "yyyy" and 2 for "y" or "yy"; days and months keep their
        // count, 1 or 2.
        const int width = letter == 'y' ? (token.count >= 3 ? 4 : 2) : token.count;
        for (const DateField &field : std::as_const(formats.dateFields)) {
            if (field.letter == letter)
                return std::nullopt;
        }
        formats.dateFields.append({letter, width});
    }
    // Repeated letters were refused above, so three fields mean exactly one day, one month and one
    // year.
    if (formats.dateFields.size() != 3)
        return std::nullopt;
    if (!separatorFound)
        formats.dateSeparator = u'/';
    return formats;
}

// Looks only at what directly follows the hours: "H.mm.ss" gives a dot. A null character is
// returned when the first literal there has no candidate or another field follows at once.
QChar timeSeparatorOf(const QString &format)
{
    bool afterHours = false;
    for (const Token &token : tokenize(format)) {
        if (token.letter == u'h' || token.letter == u'H') {
            afterHours = true;
        } else if (afterHours && token.letter.isNull()) {
            for (QChar c : token.literal) {
                if (isSeparatorCandidate(c))
                    return c;
            }
            return {};
        } else if (afterHours) {
            return {};
        }
    }
    return {};
}

QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, u'0');
}

QString formatTime(const DateFormats &f, int hour, int minute, int second)
{
    int shownHour = hour;
    // Hours 0 and 12 both show as 12, and 13 shows as 1; 15:04:09 becomes "3:04:09 PM" with the
    // default texts and no leading zero.
    if (f.twelveHour)
        shownHour = hour % 12 == 0 ? 12 : hour % 12;
    QString text = f.hoursLeadingZero ? twoDigits(shownHour) : QString::number(shownHour);
    text += f.timeSeparator + twoDigits(minute) + f.timeSeparator + twoDigits(second);
    if (f.twelveHour)
        text += u' ' + (hour < 12 ? f.amText : f.pmText);
    return text;
}

} // namespace

QString DateFormats::shortDatePicture() const
{
    QStringList parts;
    for (const DateField &field : dateFields)
        parts.append(QString(field.width, QChar::fromLatin1(field.letter)));
    // Pictures are written with "/" whatever dateSeparator holds; the separator itself is applied
    // in formatDate.
    return parts.join(u'/');
}

QString DateFormats::longTimePicture() const
{
    return QStringLiteral("%1:mm:ss%2").arg(hoursLeadingZero ? u"hh" : u"h", twelveHour ? u" AMPM" : u"");
}

DateFormats fallbackFormats()
{
    DateFormats formats;
    formats.dateFields = {{'m', 1}, {'d', 1}, {'y', 2}};
    formats.dateSeparator = u'/';
    return formats;
}

DateFormats formatsFromLocale(const QLocale &locale)
{
    DateFormats base = fallbackFormats();
    const QString longTime = locale.timeFormat(QLocale::LongFormat);
    const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
    base.hoursLeadingZero = longTime.contains(QLatin1String("hh")) || longTime.contains(QLatin1String("HH"));
    bool twelveHour = false;
    // Goes through tokens instead of searching the text, so an "a" inside a quoted literal does
    // not switch on the 12-hour clock.
    for (const Token &token : tokenize(longTime))
        twelveHour = twelveHour || token.letter == u'A' || token.letter == u'a';
    base.twelveHour = twelveHour;
    // The long format decides first, then the short one, and a colon stands in when neither gives
    // a separator.
    QChar separator = timeSeparatorOf(longTime);
    if (separator.isNull())
        separator = timeSeparatorOf(shortTime);
    base.timeSeparator = separator.isNull() ? QChar(u':') : separator;
    if (twelveHour) {
        const QString am = locale.amText();
        const QString pm = locale.pmText();
        // The two texts are replaced together or not at all, so a locale that lacks one keeps the
        // default pair.
        if (!am.isEmpty() && !pm.isEmpty()) {
            base.amText = am;
            base.pmText = pm;
        }
    }
    // When the short date is not numeric, base still holds the fallback date fields along with the
    // time settings read above.
    return numericShortDate(locale.dateFormat(QLocale::ShortFormat), base).value_or(base);
}

QString formatDate(const DateFormats &formats, const QDate &date)
{
    QString text;
    for (const DateField &field : formats.dateFields) {
        if (!text.isEmpty())
            text += formats.dateSeparator;
        int value = field.letter == 'd' ? date.day() : field.letter == 'm' ? date.month() : date.year();
        // 2005 gives 5, which the padding below turns into "05". Padding never cuts, so month 11
        // with width 1 stays "11".
        if (field.letter == 'y' && field.width == 2)
            value %= 100;
        text += QString::number(value).rightJustified(field.width, u'0');
    }
    return text;
}

QString formatDateTime(const DateFormats &formats, const DateTimeFields &f)
{
    QString text = formatDate(formats, QDate(f.year, f.month, f.day));
    if (f.hour != 0 || f.minute != 0 || f.second != 0)
        text += u' ' + formatTime(formats, f.hour, f.minute, f.second);
    return text;
}

} // namespace sys
