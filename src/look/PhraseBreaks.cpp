#include "look/PhraseBreaks.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <vector>

namespace varnok::PhraseBreaks {

namespace {

bool japanese(char16_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

// Each thread keeps its two iterators: making one loads ICU's rules and the phrase model.
struct Iterators {
    std::unique_ptr<icu::BreakIterator> plain;
    std::unique_ptr<icu::BreakIterator> phrase;
    Iterators() {
        UErrorCode status = U_ZERO_ERROR;
        plain.reset(icu::BreakIterator::createLineInstance(icu::Locale("ja"), status));
        if (U_FAILURE(status)) plain.reset();
        status = U_ZERO_ERROR;
        phrase.reset(icu::BreakIterator::createLineInstance(icu::Locale("ja@lw=phrase"), status));
        if (U_FAILURE(status)) phrase.reset();
    }
};

bool kanji(char16_t c) { return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF); }

// The kana that end a verb's stem before another verb joins it: 押し続ける, 書き込む, 取り出す.
bool stemEnding(char16_t c) {
    static constexpr char16_t endings[] = u"しきちりみびぎけせめれえ";
    for (char16_t e : endings)
        if (e == c) return true;
    return false;
}

// A compound verb is one word, which the phrase rules sometimes split after its first verb.
bool insideCompoundVerb(const QString& text, qsizetype at) {
    return at >= 2 && at < text.size() && kanji(text[at - 2].unicode()) && stemEnding(text[at - 1].unicode()) &&
           kanji(text[at].unicode());
}

// て and で never begin a phrase: they end the word before them (開いて, ウインドウで), which the
// phrase rules sometimes split off ("開い／ていれば").
bool beforeEnding(const QString& text, qsizetype at) {
    return at >= 1 && at < text.size() && japanese(text[at - 1].unicode()) &&
           (text[at] == QChar(0x3066) || text[at] == QChar(0x3067));
}

Iterators& iterators() {
    thread_local Iterators its;
    return its;
}

} // namespace

QString joined(const QString& text) {
    bool any = false;
    for (QChar c : text)
        if (japanese(c.unicode())) {
            any = true;
            break;
        }
    if (!any) return text;
    Iterators& its = iterators();
    if (!its.plain || !its.phrase) return text;

    const icu::UnicodeString u(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    its.phrase->setText(u);
    std::vector<bool> phraseBreak(std::size_t(text.size()) + 1, false);
    for (int32_t at = its.phrase->first(); at != icu::BreakIterator::DONE; at = its.phrase->next())
        phraseBreak[std::size_t(at)] = !insideCompoundVerb(text, at) && !beforeEnding(text, at);
    its.plain->setText(u);

    QString out;
    out.reserve(text.size() + text.size() / 2);
    int32_t from = 0;
    for (int32_t at = its.plain->next(); at != icu::BreakIterator::DONE; at = its.plain->next()) {
        out += QStringView(text).mid(from, at - from);
        if (at < text.size() && !phraseBreak[std::size_t(at)]) out += joiner;
        from = at;
    }
    return out;
}

} // namespace varnok::PhraseBreaks
