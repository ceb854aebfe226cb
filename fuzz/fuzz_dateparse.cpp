// The date-time parse on any text, in a spread of locales: it never crashes,
// and what it accepts, written again, is a text it accepts again.
#include "sys/localeformats.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

const std::vector<sys::DateFormats> &allFormats()
{
    static const std::vector<sys::DateFormats> formats = [] {
        std::vector<sys::DateFormats> list;
        for (const char *name : {"C", "en_US", "en_GB", "de_DE", "fr_FR", "ja_JP", "nl_NL", "ar_EG", "bg_BG", "ko_KR"})
            list.push_back(sys::formatsFromLocale(QLocale(QString::fromLatin1(name))));
        return list;
    }();
    return formats;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const sys::DateFormats &formats = allFormats()[data[0] % allFormats().size()];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const auto parsed = sys::parseDateTime(formats, text, 2026);
    if (!parsed)
        return 0;
    const sys::DateTimeFields fields{parsed->date.year(), parsed->date.month(), parsed->date.day(),
                                     parsed->hour,        parsed->minute,       parsed->second};
    const QString written = sys::formatDateTime(formats, fields);
    if (!sys::parseDateTime(formats, written, 2026))
        std::abort(); // written by the program, refused by it
    return 0;
}
