#pragma once
// What a drawing session and its floating toolbar share: the values the bar shows, written by the
// session, and the actions its buttons call, bound by the session (each holding it weakly).
// Every assignment announces itself, also of an equal value: the bar is small and redraws.

#include "base/L10n.h"
#include "base/Subscription.h"
#include "present/PresentSettings.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace varnok {

class DrawToolbarState {
public:
    enum class Field { tool, colorIndex, colors, keys, canUndo, hasStrokes, finishLabel, isBoard, vertical,
                       pageText, canPrev, canNext };

    DrawToolbarState() : finishLabel_(L("描くのを終える（esc）")) {}
    DrawToolbarState(const DrawToolbarState&) = delete;
    DrawToolbarState& operator=(const DrawToolbarState&) = delete;

    DrawTool tool() const { return tool_; }
    std::int64_t colorIndex() const { return colorIndex_; }
    const std::vector<std::uint32_t>& colors() const { return colors_; }
    const std::map<DrawTool, std::string>& keys() const { return keys_; }
    bool canUndo() const { return canUndo_; }
    bool hasStrokes() const { return hasStrokes_; }
    const std::string& finishLabel() const { return finishLabel_; }
    bool isBoard() const { return isBoard_; }
    bool vertical() const { return vertical_; }
    const std::string& pageText() const { return pageText_; }
    bool canPrev() const { return canPrev_; }
    bool canNext() const { return canNext_; }

    void setTool(DrawTool v) { assign(tool_, v, Field::tool); }
    void setColorIndex(std::int64_t v) { assign(colorIndex_, v, Field::colorIndex); }
    void setColors(std::vector<std::uint32_t> v) { assign(colors_, std::move(v), Field::colors); }
    void setKeys(std::map<DrawTool, std::string> v) { assign(keys_, std::move(v), Field::keys); }
    void setCanUndo(bool v) { assign(canUndo_, v, Field::canUndo); }
    void setHasStrokes(bool v) { assign(hasStrokes_, v, Field::hasStrokes); }
    void setFinishLabel(std::string v) { assign(finishLabel_, std::move(v), Field::finishLabel); }
    void setIsBoard(bool v) { assign(isBoard_, v, Field::isBoard); }
    void setVertical(bool v) { assign(vertical_, v, Field::vertical); }
    void setPageText(std::string v) { assign(pageText_, std::move(v), Field::pageText); }
    void setCanPrev(bool v) { assign(canPrev_, v, Field::canPrev); }
    void setCanNext(bool v) { assign(canNext_, v, Field::canNext); }

    // The tool's letter as the bar shows it: its entry, else the tool's own.
    std::string letter(DrawTool t) const {
        auto it = keys_.find(t);
        return it != keys_.end() ? it->second : std::string(key(t));
    }

    // Called after each assignment with the field that was written.
    Subscription observe(std::function<void(Field)> fn) { return observers_.add(std::move(fn)); }

    // The buttons' actions; each does nothing until the session binds it.
    std::function<void()> prevPage = [] {};
    std::function<void()> nextPage = [] {};
    std::function<void()> addPage = [] {};
    std::function<void()> exportPage = [] {};
    std::function<void(DrawTool)> pickTool = [](DrawTool) {};
    std::function<void(std::int64_t)> pickColor = [](std::int64_t) {};
    std::function<void()> undo = [] {};
    std::function<void()> clear = [] {};
    std::function<void()> finish = [] {};

private:
    template <class T, class V>
    void assign(T& slot, V&& v, Field f) {
        slot = std::forward<V>(v);
        observers_.notify(f);
    }

    DrawTool tool_ = DrawTool::pen;
    std::int64_t colorIndex_ = 0;
    std::vector<std::uint32_t> colors_;
    std::map<DrawTool, std::string> keys_;
    bool canUndo_ = false;
    bool hasStrokes_ = false;
    std::string finishLabel_;
    bool isBoard_ = false;
    bool vertical_ = false;
    std::string pageText_ = "1／1";
    bool canPrev_ = false;
    bool canNext_ = false;
    ObserverList<Field> observers_;
};

} // namespace varnok
