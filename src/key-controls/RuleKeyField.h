#pragma once
// A KeyRecorderField over the model's rules that records through the rule screens' source-key
// capture: the modifiers held with the key, a modifier key alone, the かな and 英数 layers, the hyper
// key of the model's hyper-key rule and Caps Lock, each with the keyboard type it came from. The
// capture holds a recording claim while it listens, so another control taking the keys stops it.

#include "app/PaneServices.h"
#include "key-controls/KeyRecorderField.h"

#include <functional>
#include <vector>

namespace varnok {

class CapsMapping;

KeyRecorderField::Links ruleFieldLinks(const PaneServices& services, platform::EventTaps* taps, const CapsMapping* caps,
                                       std::function<std::vector<RemapRule>()> keys, std::function<RemapRule()> makeNew);

} // namespace varnok
