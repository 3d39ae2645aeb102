#pragma once
// The Claude Code feature's place in the core: the snapshot modes of its screens, the review sheet
// ("settingdraft:<path>"), the add-setting popover ("addsetting:[area][:claude]") and the reply card
// ("claudereply:done", "claudereply:failed"). The helper itself is the model's.

#include "app/FeaturePlug.h"

namespace varnok::ClaudeFeature {

FeatureMaker maker();

} // namespace varnok::ClaudeFeature
