#include "platform/desktop/QtDialogText.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTranslator>
#include <QTreeView>

#include <algorithm>

namespace varnok::platform::QtDialogText {

namespace {

// Fits a file dialog's columns each time one is shown: its texts may have changed with its folder.
class FitOnShow final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QFileDialog*>(watched)) fitColumns(*dialog);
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
    if (!translator->load(locale, "qt", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return false;
    return QCoreApplication::installTranslator(translator);
}

void fitColumns(QFileDialog& dialog) {
    auto* tree = dialog.findChild<QTreeView*>("treeView");
    if (!tree || !tree->header() || !tree->model()) return;
    QHeaderView& header = *tree->header();
    const QFontMetrics rows(tree->font());
    const int cell = 2 * tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 8;
    // The longest texts of the columns after the name: a size, a kind, a date in the user's format.
    const QDateTime lateDate(QDate(2088, 12, 28), QTime(22, 28));
    const QString samples[] = {
        QString(),
        QLocale::system().formattedDataSize(999'999'999'999),
        QAbstractFileIconProvider().type(QFileInfo(QDir::rootPath())),
        QLocale::system().toString(lateDate, QLocale::ShortFormat),
    };
    for (int section = 0; section < header.count(); ++section) {
        const QString heading = tree->model()->headerData(section, Qt::Horizontal).toString();
        int need = sectionWidth(header, heading);
        if (section > 0 && section < int(std::size(samples)))
            need = std::max(need, rows.horizontalAdvance(samples[section]) + cell);
        if (header.sectionSize(section) < need) header.resizeSection(section, need);
    }
}

} // namespace varnok::platform::QtDialogText
