/*
 * Turns a list of mode names and one draw function into a FeatureMaker. Its make step builds a
 * plug with one SnapshotMode per name, and each mode forwards the requested name and the finish
 * callback to that function.
 */
#pragma once
// A feature whose only part is snapshot modes drawn by one function over the core.

#include "app/FeaturePlug.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

namespace varnok {

class Core;

using SnapshotDraw = void (*)(Core& core, const std::string& mode, const std::function<void(int)>& finish);

inline FeatureMaker snapshotFeature(std::string name, std::initializer_list<const char*> modes, SnapshotDraw draw) {
    FeatureMaker f;
    f.name = std::move(name);
    f.make = [names = std::vector<std::string>(modes.begin(), modes.end()), draw](Core& core) {
        FeaturePlug plug;
        for (const std::string& mode : names) {
            SnapshotMode m;
            m.name = mode;
            // The core is held by reference, so it must outlive the modes.
            m.draw = [&core, draw](const std::string& asked, std::function<void(int)> finish) { draw(core, asked, finish); };
            plug.snapshotModes.push_back(std::move(m));
        }
        return plug;
    };
    return f;
}

} // namespace varnok
