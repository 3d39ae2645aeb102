#include "platform/qt/QtDialogText.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTranslator>
#include <QTreeView>

#include <algorithm>

namespace varnok::platform::QtDialogText {

namespace {

// Qt writes a file's size and date in the system's locale, whatever the program's language: these
// two columns are written again in the default locale, which install() sets to the program's.
class LocalTexts final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const QVariant value = QIdentityProxyModel::data(index, role);
        if (role != Qt::DisplayRole || (index.column() != 1 && index.column() != 3)) return value;
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (!files || value.toString().isEmpty()) return value;
        const QFileInfo info = files->fileInfo(mapToSource(index));
        if (index.column() == 1) return info.isDir() ? value : QVariant(QLocale().formattedDataSize(info.size()));
        return QLocale().toString(info.lastModified(), QLocale::ShortFormat);
    }
};

// Gives a file dialog its local texts once and fits its columns each time it is shown: its texts
// may have changed with its folder.
class FitOnShow final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QFileDialog*>(watched)) {
                localize(*dialog);
                fitColumns(*dialog);
            }
        return false;
    }
};

// The width a section needs for one text in the header's look: the text, the style's margins and
// room for the sort arrow.
int sectionWidth(const QHeaderView& header, const QString& text) {
    QStyleOptionHeader option;
    option.initFrom(&header);
    option.text = text;
    option.sortIndicator = QStyleOptionHeader::SortDown;
    const QSize textSize = header.fontMetrics().size(Qt::TextSingleLine, text);
    return header.style()->sizeFromContents(QStyle::CT_HeaderSection, &option, textSize, &header).width();
}

} // namespace

bool install(const std::string& language) {
    auto* app = QCoreApplication::instance();
    if (!app) return false;
    static QTranslator* translator = nullptr;
    if (!translator) {
        app->installEventFilter(new FitOnShow(app));
        translator = new QTranslator(app);
    } else {
        QCoreApplication::removeTranslator(translator);
    }
    // "qt" names Qt's whole catalogue of a language, which loads its modules' files (qtbase …).
    const QLocale locale(QString::fromStdString(language));
    // Every widget's numbers and dates and the file kinds' names, as the program's own texts.
    QLocale::setDefault(locale);
    if (!translator->load(locale, "qt", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return false;
    return QCoreApplication::installTranslator(translator);
}

void localize(QFileDialog& dialog) {
    // A native dialog has no list of Qt's own; a proxy the caller set stays.
    if (!dialog.findChild<QTreeView*>("treeView") || dialog.proxyModel()) return;
    auto* local = new LocalTexts(&dialog);
    dialog.setProxyModel(local);
    // The folder is read after the dialog shows: its rows are fitted once they are there.
    if (auto* files = qobject_cast<QFileSystemModel*>(local->sourceModel()))
        QObject::connect(files, &QFileSystemModel::directoryLoaded, &dialog, [d = &dialog] { fitColumns(*d); });
}

void fitColumns(QFileDialog& dialog) {
    auto* tree = dialog.findChild<QTreeView*>("treeView");
    if (!tree || !tree->header() || !tree->model()) return;
    QHeaderView& header = *tree->header();
    const QFontMetrics rows(tree->font());
    const int cell = 2 * tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 8;
    // The longest texts of the columns after the name: a size, a kind, a date in the user's format.
    const QDateTime lateDate(QDate(2088, 12, 28), QTime(22, 28));
    // A size in bytes is written out whole ("1,023 バイト"), often longer than one in GiB.
    const QString samples[][2] = {
        {QString(), QString()},
        {QLocale().formattedDataSize(999'999'999'999), QLocale().formattedDataSize(1023)},
        {QAbstractFileIconProvider().type(QFileInfo(QDir::rootPath())), QString()},
        {QLocale().toString(lateDate, QLocale::ShortFormat), QString()},
    };
    // And the texts the folder shows now, once it has been read (the first rows are enough).
    QAbstractItemModel& model = *tree->model();
    const QModelIndex root = tree->rootIndex();
    const int shown = std::min(model.rowCount(root), 200);
    for (int section = 0; section < header.count(); ++section) {
        const QString heading = model.headerData(section, Qt::Horizontal).toString();
        int need = sectionWidth(header, heading);
        if (section > 0 && section < int(std::size(samples)))
            for (const QString& sample : samples[section]) need = std::max(need, rows.horizontalAdvance(sample) + cell);
        if (section > 0)
            for (int row = 0; row < shown; ++row)
                need = std::max(need, rows.horizontalAdvance(model.index(row, section, root).data().toString()) + cell);
        if (header.sectionSize(section) < need) header.resizeSection(section, need);
    }
}

} // namespace varnok::platform::QtDialogText
