#pragma once
// The update window: one UpdateModel drawn in the phase it is in, in a small palette of its own
// (light and dark) whose accent the program's tint sets. It changes only through the model and
// redraws on each of its changes.

#include "update/UpdateModel.h"

#include "base/Subscription.h"
#include "look/Theme.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace varnok::UpdatePrompt {

struct Tint {
    std::uint32_t light = 0x2C4A6B;
    std::uint32_t dark = 0x9DB8D3;
};

struct Palette {
    ColorPair ground, surface, hover, line, ink, sub, accent, accentInk, ok, danger, dangerSoft;
    static Palette of(const std::optional<Tint>& tint);
};

// A byte count as the file managers write it: "820 バイト", "560 KB", "3.1 MB".
std::string byteCount(std::int64_t bytes);

// The texts of the header, by phase.
std::string titleOf(const UpdateModel& model);
std::string subtitleOf(const UpdateModel& model);

class UpdateView : public QWidget {
public:
    UpdateView(std::shared_ptr<UpdateModel> model, std::optional<Tint> tint, QWidget* parent = nullptr);
    ~UpdateView() override;

    // Rebuilds the content from the model's phase, notes and choice.
    void rebuild();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void addHeader(QVBoxLayout* into, const Palette& p);
    void addContent(QVBoxLayout* into, const Palette& p);
    QWidget* notesBox(const Palette& p);

    std::shared_ptr<UpdateModel> model_;
    std::optional<Tint> tint_;
    QWidget* body_ = nullptr;
    std::vector<Subscription> watching_;
    Subscription themed_;
};

class UpdateWindow : public QWidget {
public:
    UpdateWindow(std::shared_ptr<UpdateModel> model, std::optional<Tint> tint);
    ~UpdateWindow() override;

    UpdateModel& model() { return *model_; }
    UpdateView& view() { return *view_; }

    // The window now open, if any.
    static UpdateWindow* current();
    static void setCurrent(UpdateWindow* window);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::shared_ptr<UpdateModel> model_;
    UpdateView* view_;
};

} // namespace varnok::UpdatePrompt
