#pragma once
// The production wiring of the key tap's neighbours: the step runner and the heading toggle run as
// tasks on the main thread, the Caps Lock mapping and the feature switches answer its questions,
// and the pause toggle goes out as the program's notification.

#include "keyboard/KeyTap.h"

namespace varnok {

class CapsMapping;
class FeatureSwitch;
class HeadingToggle;
class NotificationCenter;
class StepRunner;

void useStepRunner(KeyTapLinks& links, StepRunner& runner);
void useHeadingToggle(KeyTapLinks& links, HeadingToggle& toggle);
void useCapsMapping(KeyTapLinks& links, const CapsMapping& caps);
void useFeatureSwitch(KeyTapLinks& links, const FeatureSwitch& switches);
void useNotifications(KeyTapLinks& links, NotificationCenter& center);

} // namespace varnok
