/*
 * Builds the choice of the double-tap interval and the choice of keyboard table, and rebuilds the
 * second when the detected keyboard changes. The interval is bound to the model, the table to the
 * preferences. shownJIS_ remembers which table the automatic option names, and refresh() compares
 * it with a new detection.
 */
#include "app/views/settings/SettingsKeysPage.h"

#include "app/AppCells.h"
#include "app/Prefs.h"
#include "app/views/settings/SettingsRows.h"
#include "base/L10n.h"
#include "keyboard/KeyboardTables.h"
#include "look/SegmentedChoice.h"
#include "platform/Platform.h"

#include <charconv>

namespace varnok {

// General format with precision 2 drops trailing zeros: 0.3 gives "0.3", 0.456 gives "0.46" and
// 1.0 gives "1". From 100 upwards it would turn to exponent form, so it suits short intervals
// only.
std::string SettingsKeysPage::intervalLabel(double seconds) {
    char digits[32];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, seconds, std::chars_format::general, 2);
    const std::string number = ec == std::errc() ? std::string(digits, end) : std::string("?");
    return L("%@ 秒", number);
}

std::string SettingsKeysPage::automaticLabel(bool jis) { return L("自動（今は %@）", std::string(jis ? "JIS" : "US")); }

SettingsKeysPage::SettingsKeysPage(SettingsServices& services, QWidget* parent) : SettingsPage(services, parent) {
    auto* column = makeColumn(this, 16);

    {
        auto* box = new QWidget;
        auto* inner = makeColumn(box, 6);
        std::vector<std::pair<double, std::string>> options;
        for (double v : AppCells::tapIntervals) options.emplace_back(v, intervalLabel(v));
        interval_ = new SegmentedChoice<double>(options, Binding<double>::of(s_.model.tapInterval));
        inner->addWidget(interval_);
        inner->addWidget(makeNote(
            L("長くすると2回押しがしやすくなりますが、2回押しの割り当てがあるキーは、1回押しの反応がその分だけ遅れます。")));
        column->addWidget(new SettingsRow(L("2回押しの間隔"), box, SettingsRow::framedTop));
    }
    {
        auto* box = new QWidget;
        keyboardColumn_ = makeColumn(box, 6);
        buildKeyboardChoice(detectedJIS());
        keyboardColumn_->addWidget(
            makeNote(L("「キーボード」の表示で使う並びです。自動は、この Mac のキーボードの種類で決めます。")));
        column->addWidget(new SettingsRow(L("キーボードの図"), box, SettingsRow::framedTop));
    }
    column->addStretch(1);
    refresh();
}

// Without a keyboard layout service the answer is false, which the label shows as US.
bool SettingsKeysPage::detectedJIS() const {
    return s_.platform.keyboardLayout && KeyboardLayout::detectedIsJIS(*s_.platform.keyboardLayout);
}

void SettingsKeysPage::buildKeyboardChoice(bool jis) {
    shownJIS_ = jis;
    // The table names are shown as they are.
    auto* choice = new SegmentedChoice<KeyboardKind>(
        {{KeyboardKind::automatic, automaticLabel(jis)}, {KeyboardKind::jis, "JIS"}, {KeyboardKind::us, "US"}},
        Binding<KeyboardKind>::of(s_.prefs.keyboardKind));
    // keyboard_ is null only on the constructor's call, which appends the choice; later calls put
    // the new one in the old one's place, above the note.
    if (keyboard_) {
        // The layout hands back the item that held the old choice; it is ours to free.
        delete keyboardColumn_->replaceWidget(keyboard_, choice);
        // replaceWidget() leaves the old choice a child of the box, so it is hidden at once. It is
        // freed later, from the event loop, in case one of its own events led here.
        keyboard_->hide();
        keyboard_->deleteLater();
    } else {
        keyboardColumn_->addWidget(choice);
    }
    keyboard_ = choice;
}

void SettingsKeysPage::refresh() {
    interval_->refresh();
    // A rebuild replaces the widget, so a pointer taken from keyboardChoice() before it must not
    // be kept.
    if (const bool jis = detectedJIS(); shownJIS_ != jis) buildKeyboardChoice(jis);
    keyboard_->refresh();
}

} // namespace varnok
