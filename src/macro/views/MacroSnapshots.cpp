/*
 * Draws the macro question box and the notice with sample texts and saves the picture as a PNG.
 * feature() registers one mode per screen name; a mode's draw callback shows the widget, lets Qt
 * handle its pending events, grabs it and passes the status from save() to finish.
 */
#include "macro/views/MacroSnapshots.h"

#include "app/Core.h"
#include "app/Snapshot.h"
#include "base/L10n.h"
#include "macro/views/MacroToast.h"
#include "macro/views/QuestionBox.h"

#include <QApplication>
#include <QImage>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace varnok::MacroSnapshots {

namespace {

constexpr const char* sampleMacro = "月次の提出";

// The question as the run shows it.
QImage question(bool ask) {
    platform::AlertRequest request;
    request.message = ask ? std::string("ファイル名を入れてください") : L("続けますか？");
    request.informative = L("マクロ「%@」", sampleMacro);
    request.buttons = ask ? std::vector<std::string>{"OK", L("キャンセル")} : std::vector<std::string>{L("続ける"), L("やめる")};
    request.textField = ask;
    request.fieldLabel = request.message;
    QuestionBox box(request);
    box.show();
    // Pending layout and paint events are handled before the grab, so the picture shows the box as
    // laid out.
    QApplication::processEvents();
    const QImage image = box.grab().toImage();
    box.hide();
    return image;
}

SnapshotMode mode(const char* name, Core& core) {
    SnapshotMode m;
    m.name = name;
    // The callback keeps a reference to core, so core must outlive the mode.
    m.draw = [&core](const std::string& asked, std::function<void(int)> finish) {
        if (asked == "toast") {
            MacroToast toast(*core.platform().scheduler);
            toast.show(L("今月の提出ファイルを共有フォルダに置きました。担当の方へのお知らせは、次の手順で送ります。"), sampleMacro);
            QApplication::processEvents();
            finish(save(core, toast.panel()->grab().toImage()));
            return;
        }
        // Every name other than "toast" ends here, and only "macroask" gets the text field;
        // "macroconfirm" gets the plain question.
        finish(save(core, question(asked == "macroask")));
    };
    return m;
}

} // namespace

int save(Core& core, const QImage& image) {
    const std::string path = core.platform().env ? Snapshot::path(*core.platform().env).value_or("") : "";
    // A null image is reported before the path is looked at. A missing environment or an unset
    // path gives an empty path, which counts as not written.
    if (image.isNull()) return Snapshot::nothingToDraw;
    if (path.empty() || !image.save(QString::fromStdString(path), "PNG")) {
        std::fprintf(stderr, "varnok: cannot write the snapshot to %s\n", path.c_str());
        return Snapshot::notWritten;
    }
    return Snapshot::drawn;
}

FeatureMaker feature() {
    FeatureMaker f;
    f.name = "macro snapshots";
    f.make = [](Core& core) {
        FeaturePlug plug;
        for (const char* name : {"macroask", "macroconfirm", "toast"}) plug.snapshotModes.push_back(mode(name, core));
        return plug;
    };
    return f;
}

} // namespace varnok::MacroSnapshots
