/*
 * Reads and writes the desktop clipboard by translating between the program's type names and MIME
 * formats. The clipboard is reached through board(), and without one reads come back empty and
 * writes report false. Qt's change signal alone moves the change count, and observers are told
 * after it. A write merges with what the clipboard already offers, so a caller that wants only its
 * own data there clears first.
 */
#include "platform/qt/DesktopPasteboard.h"

#include "platform/BundleInfo.h"
#include "platform/virtual/VirtualImages.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <cstring>
#include <memory>

namespace varnok::platform {

namespace {

// The cast tells a GUI application from a plain QCoreApplication or none at all; asking for the
// clipboard without a GUI application is not allowed, so those cases give null.
QClipboard* board() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr; }

constexpr const char* kPlainUtf8 = "text/plain;charset=utf-8";
constexpr const char* kQtImage = "application/x-qt-image";
// The program's own types ("app.varnok.Varnok.steps") travel as private MIME types.
constexpr const char* kPrivateMime = "application/x-";
// The dot belongs to the prefix, so an identifier that merely begins with the same letters does
// not match.
bool isOwnType(const std::string& type) { return type.rfind(std::string(kOwnBundleID) + ".", 0) == 0; }

QByteArray bytes(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

// An image that cannot be converted, a null one included, gives an empty string, which imageData()
// reads as no picture.
std::string pngOf(const QImage& image) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull()) return {};
    Picture p;
    p.width = rgba.width();
    p.height = rgba.height();
    p.rgba.resize(static_cast<std::size_t>(p.width * p.height * 4));
    for (int y = 0; y < rgba.height(); ++y)
        std::memcpy(p.rgba.data() + static_cast<std::size_t>(y) * p.width * 4, rgba.constScanLine(y),
                    static_cast<std::size_t>(p.width) * 4);
    return VirtualImages::png(p);
}

} // namespace

DesktopPasteboard::DesktopPasteboard() {
    // With context_ as the receiver the connection ends when that member is destroyed, so the
    // lambda cannot run on a dead object.
    if (QClipboard* c = board())
        QObject::connect(c, &QClipboard::changed, &context_, [this](QClipboard::Mode mode) {
            // The signal also fires for the X11 selection, which must not count as a change here.
            if (mode != QClipboard::Clipboard) return;
            // Raised before the notice, so an observer that calls changeCount() already sees the
            // new value.
            ++changeCount_;
            changes_.notify();
        });
}

std::optional<Subscription> DesktopPasteboard::observeChanges(std::function<void()> fn) {
    // Without a clipboard there is nothing to hear; the caller polls as it would elsewhere.
    if (!board()) return std::nullopt;
    return changes_.add(std::move(fn));
}

std::string DesktopPasteboard::mimeName(const std::string& type) {
    if (type == PasteboardType::string) return kPlainUtf8;
    if (type == PasteboardType::png) return "image/png";
    if (type == PasteboardType::tiff) return "image/tiff";
    if (type == PasteboardType::fileURL) return "text/uri-list";
    if (type == PasteboardType::html) return "text/html";
    if (type == PasteboardType::rtf) return "text/rtf";
    // The type "app.varnok.Varnok.steps" becomes "application/x-app.varnok.Varnok.steps"; items()
    // takes the prefix off again, so the two must change together.
    if (isOwnType(type)) return kPrivateMime + type;
    // Other names pass unchanged, so a MIME name that items() reported is written back under the
    // same name.
    return type;
}

std::vector<PasteboardItem> DesktopPasteboard::items() const {
    QClipboard* c = board();
    const QMimeData* md = c ? c->mimeData(QClipboard::Clipboard) : nullptr;
    if (!md) return {};
    PasteboardItem item;
    for (const QString& format : md->formats()) {
        const QByteArray data = md->data(format);
        if (format == QLatin1String(passwordHint)) {
            // The hint itself is never listed as a format; it only adds the concealed type, with
            // no data, and any value other than "secret" is ignored.
            if (data.trimmed() == "secret") item.set(PasteboardType::concealed, {});
            continue;
        }
        if (format == QLatin1String(kQtImage)) {
            // Qt's in-memory image has no bytes of its own to hand out, so it is encoded as PNG,
            // but only when the source offers no PNG already.
            if (!md->hasFormat("image/png")) item.set("image/png", pngOf(qvariant_cast<QImage>(md->imageData())));
            continue;
        }
        std::string name = format.toStdString();
        // The prefix comes off only when one of the program's own types follows; another
        // application's "application/x-…" format keeps its full name.
        if (name.rfind(kPrivateMime, 0) == 0 && isOwnType(name.substr(std::strlen(kPrivateMime))))
            name = name.substr(std::strlen(kPrivateMime));
        item.set(name, std::string(data.constData(), static_cast<std::size_t>(data.size())));
    }
    // A clipboard with nothing readable gives no items rather than one empty item.
    if (item.types.empty()) return {};
    return {std::move(item)};
}

std::int64_t DesktopPasteboard::clearContents() {
    if (QClipboard* c = board()) c->clear(QClipboard::Clipboard);
    // The count moves only in the signal handler, so this is the value as far as Qt has delivered
    // its signals.
    return changeCount_;
}

bool DesktopPasteboard::writeItems(const std::vector<PasteboardItem>& items) {
    QClipboard* c = board();
    if (!c) return false;
    auto md = std::make_unique<QMimeData>();
    // setMimeData() replaces everything, so the formats now on the clipboard are carried over
    // first. They therefore win over the new items at the hasFormat() check below, unless
    // clearContents() was called before.
    if (const QMimeData* now = c->mimeData(QClipboard::Clipboard))
        for (const QString& format : now->formats())
            if (format != QLatin1String(kQtImage)) md->setData(format, now->data(format));
    for (const PasteboardItem& item : items)
        for (const auto& [type, data] : item.types) {
            if (type == PasteboardType::concealed) {
                // The concealed type has no MIME form of its own; its data is dropped and the hint
                // stands for it.
                md->setData(passwordHint, "secret");
                continue;
            }
            const QString mime = QString::fromStdString(mimeName(type));
            // Different types can share a MIME name, such as the platform's PNG type and a literal
            // "image/png"; the first one keeps it.
            if (md->hasFormat(mime)) continue;
            md->setData(mime, bytes(data));
            // Applications that ask for plain text without a charset get it too.
            if (mime == QLatin1String(kPlainUtf8) && !md->hasFormat("text/plain"))
                md->setData("text/plain", bytes(data));
        }
    // The clipboard takes ownership of the data, hence release().
    c->setMimeData(md.release(), QClipboard::Clipboard);
    return true;
}

std::optional<std::string> DesktopPasteboard::string() const {
    QClipboard* c = board();
    const QMimeData* md = c ? c->mimeData(QClipboard::Clipboard) : nullptr;
    if (!md) return std::nullopt;
    return plainText(*md);
}

std::optional<std::string> DesktopPasteboard::plainText(const QMimeData& md) {
    const QStringList offered = md.formats();
    const auto has = [&offered](const char* type) { return offered.contains(QLatin1String(type)); };
    // Passing through QString replaces invalid sequences, so the returned text is valid UTF-8
    // whatever the source put there.
    const auto utf8 = [&md](const char* type) {
        const QByteArray data = md.data(QLatin1String(type));
        return QString::fromUtf8(data).toStdString();
    };
    // UTF-8 first, under the names the desktops give it; then Qt's own reading of text/plain (which
    // on X11 asks for UTF8_STRING, then the Latin-1 STRING); the old X11 names last as they are.
    if (has(kPlainUtf8)) return utf8(kPlainUtf8);
    if (has("UTF8_STRING")) return utf8("UTF8_STRING");
    if (has("text/plain")) return md.text().toStdString();
    if (has("STRING")) return QString::fromLatin1(md.data("STRING")).toStdString();
    // TEXT does not say its encoding. Bytes that fail as UTF-8 show up as replacement characters
    // and are then read as Latin-1: a lone 0xE9 becomes "é".
    if (has("TEXT")) {
        const QByteArray data = md.data("TEXT");
        const QString text = QString::fromUtf8(data);
        return (text.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(data) : text).toStdString();
    }
    return std::nullopt;
}

bool DesktopPasteboard::setString(const std::string& text) {
    // Being an ordinary write, this leaves text already on the clipboard in place unless it was
    // cleared first.
    return writeItems({PasteboardItem{{{PasteboardType::string, text}}}});
}

std::optional<std::string> DesktopPasteboard::imageData() const {
    QClipboard* c = board();
    const QMimeData* md = c ? c->mimeData(QClipboard::Clipboard) : nullptr;
    if (!md) return std::nullopt;
    // The first encoded image is returned as it stands, so a JPEG stays a JPEG. Qt's own image
    // type starts with "application/" and is left to the fallback below.
    for (const QString& format : md->formats())
        if (format.startsWith(QLatin1String("image/"))) {
            const QByteArray data = md->data(format);
            return std::string(data.constData(), static_cast<std::size_t>(data.size()));
        }
    if (md->hasImage()) {
        std::string png = pngOf(qvariant_cast<QImage>(md->imageData()));
        if (!png.empty()) return png;
    }
    return std::nullopt;
}

} // namespace varnok::platform
