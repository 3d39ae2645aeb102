#pragma once
// The real clipboard of a Linux desktop through Qt (the clipboard, not the selection): one item
// with every format it offers, under their MIME names. Items written together become one, the
// first to give a format winning it; the platform's type names map to their MIME forms (the plain
// string as text/plain;charset=utf-8, public.png as image/png …). The change count moves with Qt's
// change signal. Password managers' "x-kde-passwordManagerHint" holding "secret" reads as the
// concealed type, and the concealed type is written back as that hint.
//
// Under Wayland only the focused program reads or sets the clipboard: what was copied elsewhere
// shows once the program has the focus again.

#include "platform/Pasteboard.h"

#include <QObject>

#include <functional>

class QMimeData;

namespace varnok::platform {

class DesktopPasteboard final : public Pasteboard {
public:
    static constexpr const char* passwordHint = "x-kde-passwordManagerHint";

    DesktopPasteboard();

    std::int64_t changeCount() const override { return changeCount_; }
    std::optional<Subscription> observeChanges(std::function<void()> fn) override;
    std::vector<PasteboardItem> items() const override;
    std::int64_t clearContents() override;
    bool writeItems(const std::vector<PasteboardItem>& items) override;
    std::optional<std::string> string() const override;
    bool setString(const std::string& text) override;
    std::optional<std::string> imageData() const override;
    std::optional<std::int32_t> ownerPid() const override { return owner ? owner() : std::nullopt; }
    // Who owns the clipboard, where the desktop tells (X11).
    std::function<std::optional<std::int32_t>()> owner;

    // The MIME name a type is written under.
    static std::string mimeName(const std::string& type);
    // The text of whichever plain-text type the data offers (text/plain;charset=utf-8, UTF8_STRING,
    // text/plain, STRING, TEXT, in that order of trust); none when it offers none.
    static std::optional<std::string> plainText(const QMimeData& data);

private:
    QObject context_;
    std::int64_t changeCount_ = 1;
    ObserverList<> changes_;
};

} // namespace varnok::platform
