#include "sys/localeformats.h"

namespace sys {

namespace {

// One piece of a Qt date or time format: a run of one field letter, or literal text.
struct Token {
    QChar letter; // null for literal text
    int count = 0;
    QString literal;
};

QList<Token> tokenize(const QString &format)
{
    QList<Token> tokens;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'\'') { // quoted literal; '' is a quote
            QString text;
            ++i;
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

std::optional<DateFormats> numericShortDate(const QString &format, DateFormats formats)
{
    formats.dateFields.clear();
    bool separatorFound = false;
    for (const Token &token : tokenize(format)) {
        if (token.letter.isNull()) {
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
        const int width = letter == 'y' ? (token.count >= 3 ? 4 : 2) : token.count;
        for (const DateField &field : std::as_const(formats.dateFields)) {
            if (field.letter == letter)
                return std::nullopt;
        }
        formats.dateFields.append({letter, width});
    }
    if (formats.dateFields.size() != 3)
        return std::nullopt;
    if (!separatorFound)
        formats.dateSeparator = u'/';
    return formats;
}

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
    if (f.twelveHour)
        shownHour = hour % 12 == 0 ? 12 : hour % 12;
    QString text = f.hoursLeadingZero ? twoDigits(shownHour) : QString::number(shownHour);
    text += f.timeSeparator + twoDigits(minute) + f.timeSeparator + twoDigits(second);
    if (f.twelveHour)
        text += u' ' + (hour < 12 ? f.amText : f.pmText);
    return text;
}

// A small reader over the text being parsed.
class Reader
{
public:
    explicit Reader(const QString &text) : m_text(text) { }

    bool atEnd() const { return m_pos >= m_text.size(); }

    // Skips blanks; returns whether there were any.
    bool skipBlanks()
    {
        const qsizetype start = m_pos;
        while (!atEnd() && m_text[m_pos] == u' ')
            ++m_pos;
        return m_pos > start;
    }

    // Reads 1 to 4 ASCII digits.
    std::optional<int> number()
    {
        int value = 0;
        int count = 0;
        while (!atEnd() && count < 5 && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9') {
            value = value * 10 + (m_text[m_pos].unicode() - u'0');
            ++m_pos;
            ++count;
        }
        if (count == 0 || count > 4)
            return std::nullopt;
        return value;
    }

    bool take(QChar c)
    {
        if (atEnd() || m_text[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }

    bool takeText(const QString &word)
    {
        if (word.isEmpty() || m_text.mid(m_pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        m_pos += word.size();
        return true;
    }

private:
    const QString &m_text;
    qsizetype m_pos = 0;
};

bool readTime(const DateFormats &f, Reader &reader, ParsedDateTime &result)
{
    const auto hour = reader.number();
    if (!hour)
        return false;
    int minute = 0;
    int second = 0;
    if (reader.take(f.timeSeparator)) {
        const auto m = reader.number();
        if (!m)
            return false;
        minute = *m;
        if (reader.take(f.timeSeparator)) {
            const auto s = reader.number();
            if (!s)
                return false;
            second = *s;
        }
    }
    reader.skipBlanks();
    int h = *hour;
    const bool am = reader.takeText(f.amText) || reader.takeText(QStringLiteral("AM"));
    const bool pm = !am && (reader.takeText(f.pmText) || reader.takeText(QStringLiteral("PM")));
    if (am || pm) {
        if (h < 1 || h > 12)
            return false;
        h = h % 12 + (pm ? 12 : 0);
    }
    reader.skipBlanks();
    if (!reader.atEnd() || h > 23 || minute > 59 || second > 59)
        return false;
    result.hasTime = true;
    result.hour = h;
    result.minute = minute;
    result.second = second;
    return true;
}

} // namespace

QString DateFormats::shortDatePicture() const
{
    QStringList parts;
    for (const DateField &field : dateFields)
        parts.append(QString(field.width, QChar::fromLatin1(field.letter)));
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
    for (const Token &token : tokenize(longTime))
        twelveHour = twelveHour || token.letter == u'A' || token.letter == u'a';
    base.twelveHour = twelveHour;
    QChar separator = timeSeparatorOf(longTime);
    if (separator.isNull())
        separator = timeSeparatorOf(shortTime);
    base.timeSeparator = separator.isNull() ? QChar(u':') : separator;
    if (twelveHour) {
        const QString am = locale.amText();
        const QString pm = locale.pmText();
        if (!am.isEmpty() && !pm.isEmpty()) {
            base.amText = am;
            base.pmText = pm;
        }
    }
    return numericShortDate(locale.dateFormat(QLocale::ShortFormat), base).value_or(base);
}

namespace {
DateFormats &formatsInUse()
{
    static DateFormats formats = formatsFromLocale(QLocale::system());
    return formats;
}
} // namespace

const DateFormats &currentFormats()
{
    return formatsInUse();
}

void reloadFormats()
{
    formatsInUse() = formatsFromLocale(QLocale::system());
}

void setCurrentFormats(const DateFormats &formats)
{
    formatsInUse() = formats;
}

QString formatDate(const DateFormats &formats, const QDate &date)
{
    QString text;
    for (const DateField &field : formats.dateFields) {
        if (!text.isEmpty())
            text += formats.dateSeparator;
        int value = field.letter == 'd' ? date.day() : field.letter == 'm' ? date.month() : date.year();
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

std::optional<ParsedDateTime> parseDateTime(const DateFormats &formats, const QString &text, int currentYear)
{
    Reader reader(text);
    reader.skipBlanks();
    int numbers[3] = {};
    int count = 0;
    while (count < 3) {
        const auto value = reader.number();
        if (!value)
            return std::nullopt;
        numbers[count] = *value;
        ++count;
        if (!reader.take(formats.dateSeparator))
            break;
    }
    if (count < 2)
        return std::nullopt;

    int day = 0, month = 0, year = currentYear;
    if (count == 3) {
        for (int i = 0; i < 3; ++i) {
            const char letter = formats.dateFields[i].letter;
            (letter == 'd' ? day : letter == 'm' ? month : year) = numbers[i];
        }
        if (year <= 99)
            year += currentYear / 100 * 100;
    } else {
        // Two numbers: month and day, in the order the locale writes them.
        const bool dayFirst = formats.dateFields[0].letter == 'd';
        day = dayFirst ? numbers[0] : numbers[1];
        month = dayFirst ? numbers[1] : numbers[0];
    }
    ParsedDateTime result;
    result.date = QDate(year, month, day);
    if (!result.date.isValid())
        return std::nullopt;
    const bool blanks = reader.skipBlanks();
    if (reader.atEnd())
        return result;
    if (!blanks || !readTime(formats, reader, result))
        return std::nullopt;
    return result;
}

std::optional<QDate> parseDate(const DateFormats &formats, const QString &text, int currentYear)
{
    const auto parsed = parseDateTime(formats, text, currentYear);
    if (!parsed || parsed->hasTime)
        return std::nullopt;
    return parsed->date;
}

} // namespace sys
