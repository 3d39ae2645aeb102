// The fields of the window steps: placing, the window operations and the click.
#include "macro/views/StepFieldsBuild.h"

#include "base/L10n.h"
#include "base/Scheduler.h"
#include "look/ActionButton.h"
#include "look/ChoiceTiles.h"
#include "look/Stepper.h"
#include "look/Theme.h"
#include "look/ThemeCheckBox.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "macro/MacroKinds.h"
#include "macro/StepChoices.h"
#include "macro/views/StepEditorServices.h"
#include "macro/views/StepFieldsHost.h"
#include "macro/views/StepLook.h"
#include "macro/views/StepPreview.h"
#include "window/WindowSpot.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace varnok {

using FK = MacroStep::Kind;

// Makes one group of tiles for each section, all bound to the same spot member. Each group has its
// own refresher, because a choice in one section must also clear the mark in another.
void StepFieldsBuild::placeWindowFields() {
    column->setSpacing(8);
    const auto sections = windowSpotSections();
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const WindowSpotSection& sec = sections[i];
        auto* title = new ThemeLabel(sec.title, UIType::note(), Theme::sub, parent());
        title->setContentsMargins(2, 0, 0, 0);
        column->addWidget(title);
        std::vector<std::pair<WindowSpot, std::string>> options;
        std::map<WindowSpot, std::string> notes;
        // Only the first and the last section carry notes: with four sections, those at 0 and 3. A
        // single section is both.
        const bool noted = i == 0 || i + 1 == sections.size();
        for (WindowSpot spot : sec.spots) {
            options.emplace_back(spot, tileLabel(spot));
            // The qualified name is needed, as the builder's own note member would otherwise hide
            // the free function.
            if (noted && !varnok::note(spot).empty()) notes[spot] = varnok::note(spot);
        }
        auto* tiles = new ChoiceTiles<WindowSpot>(
            std::move(options),
            Binding<WindowSpot>{[this] { return card.shown().spot; },
                                [this](const WindowSpot& v) { edit([&](MacroStep& st) { st.spot = v; }); }},
            sec.columns, notes, {}, parent());
        refresher([tiles](const MacroStep&, const StepRoot&) { tiles->refresh(); });
        column->addWidget(tiles);
    }
    auto* offsets = new QWidget(parent());
    auto* row = fieldRow(20);
    offsets->setLayout(row);
    // dx and dy are shared members: here an offset from the corner, in windowOpFields a size, in
    // clickFields a position. The ranges differ accordingly.
    row->addLayout(stepper("横に %@", &MacroStep::dx, 0, 1200, 50));
    row->addLayout(stepper("縦に %@", &MacroStep::dy, 0, 800, 50));
    row->addStretch(1);
    column->addWidget(offsets);
    refresher([offsets](const MacroStep& st, const StepRoot&) {
        // The offsets show for this spot alone; with another they are hidden and keep their
        // values.
        const bool on = st.spot == WindowSpot::topLeft;
        if (offsets->isHidden() == on) offsets->setVisible(on);
    });
    column->addWidget(note(L("前にあるアプリの、前のウインドウを置きます。直前の手順で開いたウインドウに効きます。")));
}

// Only the "size" mode needs numbers. Their row starts hidden, so the first refresh in that mode
// already counts as an appearance and fills in the defaults.
void StepFieldsBuild::windowOpFields() {
    column->setSpacing(8);
    column->addWidget(tilesMode(optionsOf<WindowOpMode>(), 3));
    auto* size = new QWidget(parent());
    auto* row = fieldRow(20);
    size->setLayout(row);
    row->addLayout(stepper("幅 %@", &MacroStep::dx, 200, 4000, 50));
    row->addLayout(stepper("高さ %@", &MacroStep::dy, 150, 3000, 50));
    row->addStretch(1);
    size->hide();
    column->addWidget(size);
    column->addWidget(note(L("前にあるアプリの、前のウインドウに効きます。")));
    // The defaults are written once each time the row appears, after the refresh that shows it.
    refresher([this, size](const MacroStep& st, const StepRoot&) {
        const bool on = st.mode == "size";
        // Leaves when the row is already as it should be, so the code below runs only on a change,
        // not on each refresh while the mode stays "size".
        if (size->isHidden() != on) return;
        size->setVisible(on);
        if (!on) return;
        // The host is a plain pointer that cannot tell whether its card is gone. The fields live
        // inside the card, so their pointer is checked in its place.
        QPointer<QWidget> alive(&f);
        StepFieldsHost* host = &card;
        // Queued, so the step is not edited in the middle of a refresh. With size as the context
        // object, Qt also drops the call if the row is destroyed first.
        QMetaObject::invokeMethod(size, [alive, host] {
            if (!alive) return;
            // Read again when the call runs, as the step may have changed since it was queued.
            const MacroStep now = host->step();
            const auto d = StepChoices::sizeDefaults(now.dx, now.dy);
            // Each default is optional, and only the one present is written; a dimension without a
            // default keeps its value.
            if (d.width) host->edit([&](MacroStep& x) { x.dx = *d.width; });
            if (d.height) host->edit([&](MacroStep& x) { x.dy = *d.height; });
        }, Qt::QueuedConnection);
    });
}

// Builds two parts, of which the refresher shows one: the position for clicks measured from a
// window or the screen, and the image for clicks on a picture that is searched for.
void StepFieldsBuild::clickFields() {
    column->setSpacing(8);
    column->addWidget(tilesMode({{"window", L("ウインドウの左上から")}, {"screen", L("画面の左上から")}, {"image", L("画像を探して")}}, 3));
    // A function rather than one check box, since a widget has only one place and both parts need
    // it. The two boxes read and write the same clicks member.
    auto doubleClick = [this] {
        return check(L("ダブルクリック"), [](const MacroStep& st) { return st.clicks == 2; },
                     [](MacroStep& st, bool on) { st.clicks = on ? 2 : 1; });
    };
    // The position part.
    auto* position = new QWidget(parent());
    auto* pos = new QVBoxLayout(position);
    pos->setContentsMargins(0, 0, 0, 0);
    pos->setSpacing(8);
    auto* numbers = fieldRow(20);
    numbers->addLayout(stepper("横 %@", &MacroStep::dx, 0, 6000, 10));
    numbers->addLayout(stepper("縦 %@", &MacroStep::dy, 0, 4000, 10));
    numbers->addWidget(doubleClick());
    numbers->addStretch(1);
    pos->addLayout(numbers);
    auto* capture = new ActionButton("my_location", L("マウスの位置を取る"), ActionKind::raised, {}, position);
    capture->setObjectName(QStringLiteral("capture"));
    pos->addWidget(capture, 0, Qt::AlignLeft);
    pos->addWidget(stepNote(L("押してから3秒のあいだに、クリックしたい所へマウスを置いてください。その下のウインドウから測ります。"), position));
    // The countdown lives with this editor: a card that goes stops it, and nothing is written.
    auto picking = std::make_shared<int>(0);
    auto timer = std::make_shared<Timer>();
    // The timer's callback reaches the button through show, so the pointer has to turn null by
    // itself when the button is destroyed.
    QPointer<ActionButton> button(capture);
    auto show = [button, picking] {
        if (!button) return;
        button->setText(QString::fromStdString(*picking > 0 ? L("あと %@ 秒…", std::to_string(*picking)) : L("マウスの位置を取る")));
        button->setEnabled(*picking == 0);
    };
    QObject::connect(capture, &QObject::destroyed, [timer] { timer->cancel(); });
    capture->setAction([this, picking, timer, show] {
        // A count above zero means a countdown is running, and a second press must not start
        // another timer over it.
        if (*picking > 0 || !s.scheduler) return;
        *picking = 3;
        show();
        *timer = s.scheduler->every(1, [this, picking, timer, show] {
            // The button reads 3 at the press, 2 after one second and 1 after two. The third tick
            // reaches 0, stops the timer, restores the caption and takes the position.
            if (--*picking > 0) return show();
            timer->cancel();
            show();
            if (!s.pick) return;
            const StepPick p = s.pick();
            edit([&](MacroStep& st) {
                // The pick also decides between the modes, so the tiles may change together with
                // the numbers.
                st.mode = p.mode;
                // Raised to 0 at least, the lower end of the steppers: an offset of -12 is stored
                // as 0.
                st.dx = std::max(0, p.dx);
                st.dy = std::max(0, p.dy);
            });
        });
    });
    column->addWidget(position);

    // The image part.
    auto* image = new QWidget(parent());
    auto* img = new QVBoxLayout(image);
    img->setContentsMargins(0, 0, 0, 0);
    img->setSpacing(8);
    auto* top = fieldRow(10);
    auto* preview = new StepPreview(s.images, image);
    top->addWidget(preview);
    auto* cut = new ActionButton(L("画面から切り取る…"), ActionKind::raised, {}, image);
    // The cut outlives no editor: a card that goes cancels it and writes nothing.
    auto scope = std::make_shared<TaskScope>();
    auto cancel = std::make_shared<CancelToken>();
    QObject::connect(cut, &QObject::destroyed, [scope, cancel] {
        cancel->cancel();
        scope->cancelAll();
    });
    cut->setAction([this, scope, cancel] {
        // Without the capture service the button does nothing.
        if (!s.captureRegion) return;
        // The fields live inside the card: while they do, so does the card.
        QPointer<QWidget> alive(&f);
        // The lambda captures nothing and takes all it needs as parameters. Parameters are moved
        // into the coroutine's frame, while captures would die with this temporary lambda at the
        // first suspension.
        scope->start([](QPointer<QWidget> still, StepFieldsHost* host, Task<std::optional<std::string>> cutting) -> Task<void> {
            const auto path = co_await std::move(cutting);
            // Checked after the wait, during which the card may have gone. Without a path, the
            // step keeps the picture it had.
            if (!still || !path) co_return;
            host->edit([&](MacroStep& st) { st.path = *path; });
        }(alive, &card, s.captureRegion(*cancel)));
    });
    top->addWidget(cut);
    // Writes the same path member as the cut, so the later of the two wins.
    top->addWidget(new ActionButton(L("画像を選択…"), ActionKind::raised,
                                    [this] { choosePath(&MacroStep::path, false, true, {"png", "jpg", "jpeg"}); }, image));
    top->addStretch(1);
    img->addLayout(top);
    img->addWidget(doubleClick(), 0, Qt::AlignLeft);
    auto* permission = new QWidget(image);
    auto* perm = fieldRow(6);
    permission->setLayout(perm);
    perm->addWidget(new ThemedIcon("warning", 16, true, Theme::warn, permission), 0, Qt::AlignTop);
    auto* permText = new ThemeLabel(L("画像を探すには、画面収録の許可が必要です。「許可する」で macOS の確認を出し、断っていたときはシステム設定の「画面収録とシステムオーディオ録音」を開きます。"),
                                    UIType::note(), Theme::warn, permission);
    permText->setWordWrap(true);
    perm->addWidget(permText, 1);
    perm->addWidget(new ActionButton(L("許可する"), ActionKind::raisedSmall, [this] {
        if (s.askPermission) s.askPermission();
    }, permission), 0, Qt::AlignTop);
    permission->setObjectName(QStringLiteral("permission"));
    img->addWidget(permission);
    img->addWidget(stepNote(L("「画面から切り取る…」で、クリックしたいボタンなどを囲んでください。メインの画面から探し、見つかったら真ん中をクリックします。3秒探して見つからなければ止まります。"), image));
    column->addWidget(image);
    refresher([this, position, image, preview, permission](const MacroStep& st, const StepRoot&) {
        // Any mode but "image" shows the position part, an empty one included.
        const bool isImage = st.mode == "image";
        if (image->isHidden() == isImage) image->setVisible(isImage);
        if (position->isHidden() != isImage) position->setVisible(!isImage);
        // The position modes stop here, so the preview is not loaded and the permission not asked
        // about when neither is on show.
        if (!isImage) return;
        // An empty path is passed on as it is, without being expanded against the home folder.
        preview->showPath(st.path, st.path.empty() ? std::string() : expandedPath(st.path, s.home));
        // With no way to ask, the permission counts as granted and the warning stays hidden. The
        // row is updated only here, so an answer given to macOS shows at the next refresh.
        const bool granted = !s.permitted || s.permitted();
        if (permission->isHidden() != granted) permission->setVisible(!granted);
    });
}

} // namespace varnok
