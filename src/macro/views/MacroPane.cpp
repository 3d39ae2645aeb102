#include "macro/views/MacroPane.h"

#include "app/AppModel.h"
#include "base/L10n.h"
#include "look/ThemeLabel.h"
#include "look/ThemeRule.h"
#include "look/UIType.h"
#include "settings/Feature.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace varnok {

MacroPane::MacroPane(const PaneServices& services, QWidget* parent) : QWidget(parent), s_(services) {
    setMinimumWidth(int(minPaneWidth(Feature::macro)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* toolbar = new QWidget(this);
    auto* bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(24, 16, 24, 16);
    bar->addWidget(new ThemeLabel(L("マクロ"), UIType::heading(), Theme::ink, toolbar));
    bar->addStretch(1);
    column->addWidget(toolbar);
    column->addWidget(new ThemeRule(Qt::Horizontal, this));

    auto* body = new QWidget(this);
    auto* lines = new QVBoxLayout(body);
    lines->setContentsMargins(24, 20, 24, 24);
    lines->setSpacing(8);
    auto* missing = new ThemeLabel(L("マクロの編集画面は、まだできていません。"), UIType::body(), Theme::sub, body);
    missing->setWordWrap(true);
    lines->addWidget(missing);
    request_ = new ThemeLabel("", UIType::note(), Theme::sub, body);
    request_->setWordWrap(true);
    request_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lines->addWidget(request_);
    column->addWidget(body);
    column->addStretch(1);

    watches_.push_back(s_.model.macroRequest.observe([this] { refresh(); }));
    refresh();
}

void MacroPane::refresh() {
    const std::string& text = s_.model.macroRequest.get();
    request_->setText(text.empty() ? std::string() : L("届いた依頼：%@", text));
    request_->setVisible(!text.empty());
}

} // namespace varnok
