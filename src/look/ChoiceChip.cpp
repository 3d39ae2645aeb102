/*
 * Passes its arguments on to OptionFace with default options, apart from a minimum width of 44.
 */
#include "look/ChoiceChip.h"

namespace varnok {
namespace {
OptionFace::Options chipOptions() {
    OptionFace::Options o;
    o.minWidth = 44;
    return o;
}
} // namespace


ChoiceChip::ChoiceChip(const std::string& label, bool selected, std::function<void()> action, QWidget* parent)
    : OptionFace(label, chipOptions(), selected, std::move(action), parent) {}

} // namespace varnok
