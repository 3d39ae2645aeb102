#pragma once
// Qt's own dialogs (the file dialog, the colour dialog, the standard buttons) in the language the
// program shows: Qt's translations of that language, where the system has them (Debian's
// qt6-translations-l10n), and the file dialog's columns as wide as their texts in it.

#include <string>

class QFileDialog;

namespace varnok::platform::QtDialogText {

// Loads Qt's translations of the language ("ja", "ja-JP") into the application and fits every file
// dialog's columns as it is shown. False when the system has no translations of that language (Qt's
// own English stays). Needs the QApplication; call once, before any dialog is made.
bool install(const std::string& language);

// Writes the dialog's file sizes and dates in the default locale (Qt uses the system's); once per
// dialog, as it is first shown.
void localize(QFileDialog& dialog);

// Widens each column of the dialog's detail view to what its heading and its longest kind of text
// need in the dialog's font (Qt sizes them for English samples).
void fitColumns(QFileDialog& dialog);

} // namespace varnok::platform::QtDialogText
