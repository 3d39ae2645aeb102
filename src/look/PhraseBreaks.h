#pragma once
// Line breaks for Japanese by phrase: ICU's line-break rules with the phrase option keep a word and
// its particles together ("入力して", "ブックマークを"), where the plain rules break between any two
// kana or kanji. The text comes back with a word joiner (U+2060) at every place the plain rules
// would break but the phrase rules do not, so that Qt's own line layout keeps to the phrases.

#include <QString>

namespace varnok::PhraseBreaks {

inline constexpr QChar joiner{0x2060};

// The text itself, untouched, when it holds no kana or kanji (the common case for short labels).
QString joined(const QString& text);

} // namespace varnok::PhraseBreaks
