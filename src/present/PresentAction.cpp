/*
 * Gives each presentation tool two texts passed through L, a short name and a sentence describing
 * what its key does.
 */
#include "present/PresentAction.h"

#include "base/L10n.h"

namespace varnok {

std::string label(PresentAction a) {
    switch (a) {
    case PresentAction::draw: return L("画面に描く");
    case PresentAction::whiteboard: return L("ホワイトボード");
    case PresentAction::cursor: return L("カーソルの強調");
    case PresentAction::timer: return L("休憩タイマー");
    }
    // Reached only by a value outside the four cases; the switch has no default, so compiler
    // warnings can reveal a missing one.
    return std::string(caseName(a));
}

std::string sentence(PresentAction a) {
    switch (a) {
    case PresentAction::draw: return L("画面に描く（始める・終える）");
    case PresentAction::whiteboard: return L("ホワイトボードを出す・閉じる");
    case PresentAction::cursor: return L("カーソルの強調を出す・消す");
    case PresentAction::timer: return L("休憩タイマーを始める・止める");
    }
    return std::string(caseName(a));
}

} // namespace varnok
