/*
 * Lets the user choose where the settings live, shows the resulting path and offers the backup
 * actions. A click goes through choosePlace, which checks the place or asks for a folder and then
 * calls the model; the page never marks a place as chosen by itself. refresh copies the state of
 * the model and the store back into the widgets. When the model wants a decision between two sets
 * of settings, ask opens a question and answered passes the reply on. question_ is the shared
 * state that keeps this to one open question.
 */
#include "app/views/settings/SettingsSyncPage.h"

#include "app/AppCells.h"
#include "app/views/settings/SettingsRows.h"
#include "base/L10n.h"
#include "look/ActionButton.h"
#include "look/SegmentedChoice.h"
#include "look/UIType.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace varnok {

namespace {

// Blocks in exec until the dialog closes. Cancelling, or a selection without a usable path, gives
// none, which choosePlace takes as "change nothing".
std::optional<std::filesystem::path> askForFolder(QWidget* parent, const std::optional<std::filesystem::path>& start) {
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setWindowTitle(QString::fromStdString(
        L("設定を置くフォルダを選んでください。ほかの Mac と同じにするときは、Dropbox など同期するフォルダの中を選びます。")));
    dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(L("このフォルダを使う")));
    if (start) dialog.setDirectory(QString::fromStdString(start->string()));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    return std::filesystem::path(chosen.front().toStdString());
}

} // namespace

// Only the text for the local place depends on mac; the other two are the same on both desktops.
std::string SettingsSyncPage::placeNote(SharedPlace place, bool mac) {
    switch (place) {
    case SharedPlace::local:
        if (!mac)
            return L("設定はこのコンピューターにだけ置きます。ほかのコンピューターと同じにしたいときは、Dropbox などの同期するフォルダを選んでください。");
        return L("設定はこの Mac にだけ置きます。ほかの Mac と同じにしたいときは、iCloud Drive か、Dropbox などの同期するフォルダを選んでください。");
    case SharedPlace::iCloud:
        return L("同じ Apple アカウントのほかの Mac でも「iCloud Drive」を選ぶと、設定が同じになります。ほかの Mac の変更は、数秒で読み込みます。");
    case SharedPlace::folder:
        return L("ほかの Mac でも同じフォルダを選ぶと、設定が同じになります。ほかの Mac の変更は、数秒で読み込みます。");
    }
    return {};
}

// Trailing slashes of the home folder are dropped first, so "/home/al/" and "/home/al" act alike.
// An empty home, as refresh passes when there is no file service, or a bare "/" leaves the path
// unshortened.
std::string SettingsSyncPage::abbreviated(const std::filesystem::path& path, const std::filesystem::path& home) {
    const std::string text = path.string();
    std::string root = home.string();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (root.empty() || root == "/") return text;
    // Only the whole home folder counts: "/home/al" is not the start of "/home/alex".
    if (text == root) return "~";
    // The character after the prefix must be a slash. With the home "/home/al" (8 characters),
    // "/home/al/x.json" has "/" at index 8 and becomes "~/x.json"; "/home/alex/x.json" has "e"
    // there and stays whole.
    if (text.size() > root.size() && text.compare(0, root.size(), root) == 0 && text[root.size()] == '/')
        return "~" + text.substr(root.size());
    return text;
}

SettingsSyncPage::SettingsSyncPage(SettingsServices& services, QWidget* parent) : SettingsPage(services, parent) {
    auto* column = makeColumn(this, 16);

    {
        auto* box = new QWidget;
        auto* inner = makeColumn(box, 6);
        std::vector<std::pair<SharedPlace, std::string>> places;
        // iCloud Drive only where there is one, or where the settings already are.
        const bool iCloud = s_.platform.macDesktop || s_.model.currentPlace.get() == SharedPlace::iCloud;
        for (SharedPlace p : allCases<SharedPlace>())
            if (p != SharedPlace::iCloud || iCloud) places.emplace_back(p, label(p));
        // The selection shows the model's place; a click only asks for the place, also the chosen one.
        Binding<SharedPlace> binding{[this] { return s_.model.currentPlace.get(); },
                                     [this](const SharedPlace& p) { choosePlace(p); }};
        place_ = new SegmentedChoice<SharedPlace>(places, binding);
        inner->addWidget(place_);
        note_ = makeNote("");
        inner->addWidget(note_);
        // What a choice here could not do is said here, not behind this window.
        placeProblem_ = makeNote("", Theme::stop);
        // Starts hidden so that the empty line takes no room in the column; choosePlace shows it
        // when iCloud Drive is refused.
        placeProblem_->setVisible(false);
        inner->addWidget(placeProblem_);
        column->addWidget(new SettingsRow(L("置き場所"), box, SettingsRow::framedTop));
    }
    {
        path_ = makeNote("", Theme::ink);
        path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        path_->setWordWrap(true);
        column->addWidget(new SettingsRow(L("保存先"), path_));
    }
    {
        auto* box = new QWidget;
        auto* inner = makeColumn(box, 8);
        auto* buttons = makeLine(8);
        // Builds one backup button. The click handler keeps its own copy of the action, and an
        // empty action leaves the button disabled.
        auto button = [&](const std::string& title, const std::function<void()>& action) {
            auto* b = new ActionButton(title, ActionKind::sub, [action] {
                if (action) action();
            });
            b->setEnabled(bool(action));
            buttons->addWidget(b);
            return b;
        };
        export_ = button(L("設定を書き出す…"), s_.actions.exportBackup);
        import_ = button(L("設定を読み込む…"), s_.actions.importBackup);
        safety_ = button(L("読み込む前の控えを開く"), s_.actions.revealSafetyFolder);
        buttons->addStretch(1);
        inner->addWidget(wrap(buttons));
        // One missing action of the two is enough for the warning. With both present the pointer
        // stays null, which is how backupMissing tells that they work.
        if (!s_.actions.exportBackup || !s_.actions.importBackup) {
            backupMissing_ = makeNote(L("この版では、設定の書き出しと読み込みはまだできません。"), Theme::warn);
            inner->addWidget(backupMissing_);
        }
        inner->addWidget(makeNote(L("ランチャー・キーの割り当て・パレット・マクロ・画像のクリックの画像を、1つのファイルにします。読み込むと今の設定と置き換わり、前の設定は「読み込む前の控え」に10個まで残ります。")));
        column->addWidget(new SettingsRow(L("設定の控え"), box, SettingsRow::framedTop));
    }
    column->addStretch(1);
    // Comes last because refresh writes to the choice, the note and the path label, which must
    // exist by then. The page is not visible yet, so this call cannot open the question.
    refresh();
}

SettingsSyncPage::~SettingsSyncPage() = default;

void SettingsSyncPage::choosePlace(SharedPlace place) {
    // A problem from an earlier click goes away with each new one. refresh leaves the line alone,
    // so it stays readable while the model's values change.
    placeProblem_->setVisible(false);
    switch (place) {
    case SharedPlace::local:
        s_.model.setPlace(SharedPlace::local, std::nullopt);
        return;
    case SharedPlace::iCloud:
        // Without iCloud Drive the model is not called, so the current place stays in force and
        // only the problem line changes.
        if (!s_.store.iCloudAvailable()) {
            placeProblem_->setText(
                s_.platform.macDesktop
                    ? L("この Mac では iCloud Drive がオンになっていません。システム設定の Apple アカウントの「iCloud」で「iCloud Drive」をオンにしてから、もう一度選んでください")
                    : L("このコンピューターには iCloud Drive がありません。同期するフォルダを選んでください"));
            placeProblem_->setVisible(true);
            return;
        }
        s_.model.setPlace(SharedPlace::iCloud, std::nullopt);
        return;
    case SharedPlace::folder: {
        const auto start = s_.store.customFolder();
        // A chooser handed in with the actions takes the place of the standard dialog. Both start
        // in the stored custom folder if there is one.
        const auto chosen = s_.actions.chooseFolder ? s_.actions.chooseFolder(start) : askForFolder(window(), start);
        // A cancelled choice ends here without a call to the model, so the place stays as it was.
        if (chosen && !chosen->empty()) s_.model.setPlace(SharedPlace::folder, *chosen);
        return;
    }
    }
}

void SettingsSyncPage::refresh() {
    place_->refresh();
    note_->setText(placeNote(s_.model.currentPlace.get(), s_.platform.macDesktop));
    const std::filesystem::path home = s_.platform.files ? s_.platform.files->homeFolder() : std::filesystem::path();
    path_->setText(abbreviated(s_.store.file(), home));

    if (s_.model.askSyncChoice.get()) {
        // A page that is not visible does not ask; shown catches up when the user comes to this
        // tab.
        if (isVisible()) ask();
    } else if (question_) {
        // Answered elsewhere: the question has nothing left to decide.
        QMessageBox* q = std::exchange(question_, nullptr);
        // Must come before close: closing counts as a rejection, and the connected handler would
        // then cancel a choice that has already been settled.
        q->disconnect(this);
        q->close();
        q->deleteLater();
    }
}

void SettingsSyncPage::shown() {
    if (s_.model.askSyncChoice.get()) ask();
}

// Opens the question and returns at once; the reply arrives later through the two signals below.
// Both refresh and shown may call this for the same request, so an open question makes it do
// nothing.
void SettingsSyncPage::ask() {
    if (question_) return;
    auto* q = new QMessageBox(window());
    q->setWindowModality(Qt::WindowModal);
    q->setWindowTitle(window()->windowTitle());
    q->setIcon(QMessageBox::Question);
    q->setText(QString::fromStdString(L("どちらの設定を使いますか？")));
    q->setInformativeText(QString::fromStdString(
        L("選んだ場所にも設定があり、今の設定と違います。上書きすると、同じ場所を使うほかの Mac の設定も変わります。")));
    // Both deciding buttons have the accept role, so the handler tells them apart by their
    // pointers and not by role.
    useThere_ = q->addButton(QString::fromStdString(L("選んだ場所の設定を使う")), QMessageBox::AcceptRole);
    overwrite_ = q->addButton(QString::fromStdString(L("今の設定で上書き")), QMessageBox::AcceptRole);
    QAbstractButton* cancel = q->addButton(QString::fromStdString(L("キャンセル")), QMessageBox::RejectRole);
    q->setDefaultButton(static_cast<QPushButton*>(useThere_));
    // Esc and the window's close button count as the cancel button: the stored place goes back.
    q->setEscapeButton(cancel);
    // Turns the clicked button into the number answered expects: 0 uses the settings found there,
    // 1 overwrites them, 2 cancels.
    QObject::connect(q, &QMessageBox::buttonClicked, this, [this, q](QAbstractButton* b) {
        if (question_ != q) return;
        answered(b == useThere_ ? 0 : b == overwrite_ ? 1 : 2);
    });
    // Catches a dismissal that comes without a button click. If one reply raises both signals, the
    // first clears question_ and the check drops the second.
    QObject::connect(q, &QDialog::rejected, this, [this, q] {
        if (question_ == q) answered(2);
    });
    question_ = q;
    q->open();
}

// Takes the index from the click handler, not a Qt button role. question_ is cleared before the
// model is called, so a refresh set off by that call does not find the answered box and close it
// again.
void SettingsSyncPage::answered(int choice) {
    QMessageBox* q = std::exchange(question_, nullptr);
    if (q) {
        q->disconnect(this);
        q->hide();
        // Deletion waits for the event loop because this runs inside a signal of the box itself.
        q->deleteLater();
    }
    switch (choice) {
    case 0: s_.model.switchMode(SyncMode::dropbox, false); break;
    case 1: s_.model.switchMode(SyncMode::dropbox, true); break;
    default: s_.model.cancelPlaceChoice(); break;
    }
}

} // namespace varnok
