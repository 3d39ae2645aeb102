#pragma once
// The presentation tools as the model drives them. The model holds the live settings and hands each
// new value down; the tools act on the last one they were given.

#include "present/PresentSettings.h"

namespace varnok {

class PresentControl {
public:
    virtual ~PresentControl() = default;
    // Takes the live settings and reconciles the running tools with them (closes a whiteboard
    // switched off …).
    virtual void applySettings(const PresentSettings& live) = 0;
};

} // namespace varnok
