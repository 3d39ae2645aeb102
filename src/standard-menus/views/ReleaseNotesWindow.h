#pragma once
// The change history in a window of its own: one selectable document of headings, lead paragraphs
// and bulleted items, coloured by the configuration's palette in the look the program shows.

#include "base/Subscription.h"
#include "standard-menus/ReleaseNotes.h"
#include "standard-menus/views/StandardMenuItems.h"

#include <QTextBrowser>
#include <QWidget>

#include <vector>

namespace varnok::StandardMenus {

class StandardReleaseNotesView final : public QTextBrowser {
public:
    StandardReleaseNotesView(Palette palette, std::vector<NoteLine> lines, QWidget* parent = nullptr);

    const Palette& palette() const { return palette_; }
    const std::vector<NoteLine>& lines() const { return lines_; }

private:
    void render();

    Palette palette_;
    std::vector<NoteLine> lines_;
    Subscription themed_;
};

class ReleaseNotesWindow final : public QWidget {
public:
    ReleaseNotesWindow(const Palette& palette, std::vector<NoteLine> lines);
    StandardReleaseNotesView& view() { return *view_; }

private:
    StandardReleaseNotesView* view_;
};

} // namespace varnok::StandardMenus
