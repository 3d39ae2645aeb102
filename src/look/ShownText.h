#pragma once
// Text from outside (a name from the shared folder, an imported file, a draft) is shown by its
// first part only: what a label lays out or a row paints costs the same whatever the whole text's
// length. The text itself stays whole wherever it is kept.

#include <QString>

#include <string>
#include <string_view>

namespace varnok {

// Far more than a line or a paragraph of any view shows; small enough to lay out at every paint.
inline constexpr qsizetype shownTextLimit = 2000;   // UTF-16 units
// A name in a row or a heading: a few wrapped lines at most.
inline constexpr qsizetype shownNameLimit = 300;

// The text as it is when within limit, else its first limit units (never half a character)
// followed by "…". Reads no more of a long text than the part it keeps.
QString shownText(std::string_view utf8, qsizetype limit = shownTextLimit);
QString shownText(const QString& text, qsizetype limit = shownTextLimit);
// The same in UTF-8, for the views that take their text so.
std::string shownUtf8(std::string_view utf8, qsizetype limit = shownTextLimit);

} // namespace varnok
