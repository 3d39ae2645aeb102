#include "present/views/PresentPaneShots.h"

#include "app/Core.h"
#include "app/PaneServices.h"
#include "app/Snapshot.h"
#include "platform/Environment.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "present/views/CandidateEditor.h"
#include "present/views/PresentPaneParts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QString>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

namespace varnok::PresentPaneShots {

namespace {

// Every snapshot is drawn at the size a user sees it.
constexpr double kScale = 1;

// The page alone in a frame of the ground colour, laid out at its size.
std::unique_ptr<QWidget> framed(const PresentPane::Services& services, int height, PresentPane** pane) {
    auto frame = std::make_unique<present_parts::Panel>(Theme::ground, 0);
    frame->setFixedSize(fullWidth, height);
    auto* v = new QVBoxLayout(frame.get());
    v->setContentsMargins(0, 0, 0, 0);
    *pane = new PresentPane(services, frame.get());
    v->addWidget(*pane);
    frame->move(-4000, -4000);
    frame->setAttribute(Qt::WA_ShowWithoutActivating);
    frame->show();
    frame->layout()->activate();
    return frame;
}

SnapshotMode mode(const char* name, Core& core, Screen (*open)(const PresentPane::Services&)) {
    SnapshotMode m;
    m.name = name;
    m.draw = [&core, open](const std::string&, std::function<void(int)> finish) {
        const platform::Platform& p = core.platform();
        auto screen = std::make_shared<Screen>(open({core.paneServices(), *p.defaults, p.eventTaps, p.sound, p.macDesktop, p.keysActOnDesktop}));
        // Drawn after the wait the other screens get, so the fonts and layout have settled.
        p.scheduler->after(1.0, [&p, screen, finish = std::move(finish)] {
            const QImage image = screen->picture();
            const std::string path = p.env ? Snapshot::path(*p.env).value_or("") : "";
            if (path.empty() || image.isNull() || !image.save(QString::fromStdString(path), "PNG")) {
                std::fprintf(stderr, "varnok: cannot write the snapshot to %s\n", path.c_str());
                finish(Snapshot::notWritten);
                return;
            }
            finish(Snapshot::drawn);
        });
    };
    return m;
}

} // namespace

QImage Screen::picture() const {
    if (!frame) return {};
    // The layouts asked for since the frame was shown are done first (the event loop may not have run).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (settled) settled();
    QImage image(frame->size() * kScale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kScale);
    image.fill(Theme::ground.now());
    QPainter p(&image);
    frame->render(&p);
    // A popup is a window of its own: it is drawn where it stands over the frame.
    if (popup && popup->isVisible()) popup->render(&p, popup->pos() - frame->mapToGlobal(QPoint(0, 0)));
    return image;
}

Screen full(const PresentPane::Services& services) {
    PresentPane* pane = nullptr;
    return {framed(services, fullHeight, &pane), nullptr, {}};
}

Screen candidates(const PresentPane::Services& services) {
    // The snapshot's defaults and model are in memory only: nothing here is stored.
    services.defaults.set(PresentPane::tabKey, "draw");
    PresentSettings settings = services.pane.presentSettings().get();
    settings.draw.widths = {2, 4, 7, 10};
    services.pane.presentSettings().set(settings);
    PresentPane* pane = nullptr;
    auto frame = framed(services, candidatesHeight, &pane);
    Screen screen{std::move(frame), nullptr, {}};
    if (auto* editor = pane->section()->findChild<CandidateEditor*>("widthEditor")) {
        screen.popup = editor->popup();
        screen.settled = [editor] { editor->open(); };
    }
    return screen;
}

std::vector<SnapshotMode> modes(Core& core) {
    return {mode("presentfull", core, &full), mode("presentcandidates", core, &candidates)};
}

} // namespace varnok::PresentPaneShots
