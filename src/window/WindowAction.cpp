/*
 * Builds the offered groups; each of the 17 actions stands in exactly one.
 */
#include "window/WindowAction.h"

namespace varnok {

std::vector<WindowActionSection> windowActionSections() {
    using A = WindowAction;
    // With 3 columns the third group breaks after its single thirds, leaving the two-thirds to a
    // second row.
    return {
        {L("半分"), {A::leftHalf, A::rightHalf, A::topHalf, A::bottomHalf}, 4},
        {L("4分の1"), {A::topLeftQuarter, A::topRightQuarter, A::bottomLeftQuarter, A::bottomRightQuarter}, 4},
        {L("3分の1・3分の2"), {A::leftThird, A::centerThird, A::rightThird, A::leftTwoThirds, A::rightTwoThirds}, 3},
        {L("そのほか"), {A::center, A::maximize, A::nextScreen, A::restore}, 4},
    };
}

} // namespace varnok
