#include "look/ShownText.h"

namespace varnok {

namespace {

const QChar ellipsis(0x2026);

} // namespace

QString shownText(const QString& text, qsizetype limit) {
    if (text.size() <= limit) return text;
    qsizetype keep = limit;
    if (keep > 0 && text.at(keep - 1).isHighSurrogate()) --keep;
    return text.left(keep) + ellipsis;
}

QString shownText(std::string_view utf8, qsizetype limit) {
    // A UTF-16 unit takes at most three bytes: more than that many bytes hold more than the limit.
    const std::size_t enough = static_cast<std::size_t>(limit) * 3 + 4;
    if (utf8.size() <= enough) return shownText(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())), limit);
    std::size_t cut = enough;
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
    const QString part = QString::fromUtf8(utf8.data(), qsizetype(cut));
    // Cut already: the part ends in the ellipsis even when its units fit the limit.
    if (part.size() > limit) return shownText(part, limit);
    return part + ellipsis;
}

std::string shownUtf8(std::string_view utf8, qsizetype limit) {
    if (utf8.size() <= static_cast<std::size_t>(limit)) return std::string(utf8);
    return shownText(utf8, limit).toStdString();
}

} // namespace varnok
