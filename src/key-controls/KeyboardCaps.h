#pragma once
// The keys of a drawn keyboard that hold no entry or rule: the modifiers, lit when they are part of
// the shown combination, and Touch ID, which nothing can be given to.

#include "keyboard/KeyboardTables.h"

#include <QWidget>

#include <string>

namespace varnok {

class TouchIDCap : public QWidget {
public:
    explicit TouchIDCap(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ModifierCap : public QWidget {
public:
    ModifierCap(KeySpec spec, bool on, QWidget* parent = nullptr);
    // "⌃", "⇧", "⌥", "⌘", or empty for fn and caps.
    static std::string symbol(const std::string& label);
    bool on() const { return on_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KeySpec spec_;
    bool on_;
};

} // namespace varnok
