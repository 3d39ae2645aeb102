/*
 * Shows the picture at a path, or a line of text in its place. The read checks the file's kind,
 * size and time first, then asks a cache shared by all previews, and opens and decodes the file
 * only when that has no matching entry. The cache and the counter are plain statics without a
 * lock, so calls have to come from one thread.
 */
#include "macro/views/StepPreview.h"

#include "base/L10n.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "platform/Images.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <filesystem>
#include <fstream>
#include <map>

namespace varnok {

namespace {

// What one path gave when last read. An empty image is kept too, so a file that would not decode
// is not tried again until its time or size changes.
struct Read {
    std::filesystem::file_time_type modified;
    std::uintmax_t size = 0;
    std::optional<QImage> image;
};

std::map<std::string, Read>& readCache() {
    static std::map<std::string, Read> cache;
    return cache;
}

int& readCount() {
    static int n = 0;
    return n;
}

QImage fromPicture(const platform::Picture& p) {
    // This constructor only points at the pixels, four bytes each, so a row 100 wide takes 400.
    // The copy below gives the image its own memory before the picture goes away.
    QImage image(reinterpret_cast<const uchar*>(p.rgba.data()), int(p.width), int(p.height), int(p.width * 4),
                 QImage::Format_RGBA8888);
    return image.copy();
}

} // namespace

StepPreview::StepPreview(const platform::Images* images, QWidget* parent) : QWidget(parent), images_(images) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    picture_ = new QLabel(this);
    picture_->setAccessibleName(QString::fromStdString(L("探す画像")));
    picture_->setAlignment(Qt::AlignCenter);
    picture_->hide();
    row->addWidget(picture_);
    text_ = new ThemeLabel(L("まだ画像がありません"), UIType::body(), Theme::sub, this);
    row->addWidget(text_);
}

std::optional<QImage> StepPreview::read(const platform::Images* images, const std::string& file) {
    if (!images || file.empty()) return std::nullopt;
    std::error_code ec;
    const std::filesystem::path path(file);
    // Only a regular file: a FIFO or a device would block the read.
    if (!std::filesystem::is_regular_file(std::filesystem::status(path, ec)) || ec) return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > maxBytes) return std::nullopt;
    const auto modified = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    auto& cache = readCache();
    // Time and size must both match; otherwise the file is read again and its entry replaced.
    if (auto it = cache.find(file); it != cache.end() && it->second.modified == modified && it->second.size == size)
        return it->second.image;
    ++readCount();
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        // A failed open is not cached, so the next call tries again.
        if (!in) return std::nullopt;
        bytes.resize(std::size_t(size));
        in.read(bytes.data(), std::streamsize(size));
        // The file may have shrunk since its size was taken: if 1000 bytes were expected and 800
        // came, only 800 are decoded. Anything added beyond the first size is not read.
        bytes.resize(std::size_t(in.gcount()));
    }
    std::optional<QImage> image;
    if (auto picture = images->decode(bytes)) image = fromPicture(*picture);
    cache[file] = Read{modified, size, image};
    return image;
}

int StepPreview::reads() { return readCount(); }

void StepPreview::showPath(const std::string& stored, const std::string& file) {
    std::optional<QImage> image;
    if (!stored.empty()) image = read(images_, file);
    if (!image) {
        const std::string text = stored.empty() ? L("まだ画像がありません") : L("画像を読めません");
        if (text_->text() != text) text_->setText(text);
        picture_->hide();
        text_->show();
        return;
    }
    const QSize box(160, 60);
    const qreal ratio = devicePixelRatioF();
    // Scaled for device pixels: at ratio 2 the box is 320 by 120, so a 400 by 400 picture becomes
    // 120 by 120 and shows as 60 by 60.
    QImage scaled = image->scaled(box * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap face(scaled.size());
    face.fill(Qt::transparent);
    {
        QPainter p(&face);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(face.rect()), Theme::radius * ratio, Theme::radius * ratio);
        p.fillPath(path, Theme::ground.now());
        p.setClipPath(path);
        p.drawImage(0, 0, scaled);
    }
    // Set only after painting, which worked in device pixels; that is why the radius above is
    // multiplied by the ratio.
    face.setDevicePixelRatio(ratio);
    picture_->setPixmap(face);
    text_->hide();
    picture_->show();
}

// Asks isHidden rather than isVisible, so the answer also holds while the window itself is not
// shown.
bool StepPreview::showsPicture() const { return !picture_->isHidden(); }

std::string StepPreview::text() const { return text_->isHidden() ? std::string() : text_->text(); }

} // namespace varnok
