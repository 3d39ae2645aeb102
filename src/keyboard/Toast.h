#pragma once
// The small floating notice at the top right of the screen, shown by the engine's targets, the
// model and the shell alike: a title over a wrapped text (the title may be empty).

#include <string>

namespace varnok {

class Toast {
public:
    virtual ~Toast() = default;
    virtual void show(const std::string& text, const std::string& title) = 0;
    void show(const std::string& text) { show(text, std::string()); }
};

} // namespace varnok
