#pragma once
// Edits a short list of numeric candidates (the drawing's widths and text sizes): a button that
// opens a popup below it with one row per candidate, each with a stepper that moves it by 1 but never
// onto or past a neighbour or out of the range. A refused step does nothing and says nothing. The
// editor changes nothing itself: accepted steps and the reset go to its owner, who writes the model
// and gives the editor the new list.

#include "present/PresentSettings.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QAbstractButton;
class QVBoxLayout;

namespace varnok {

class Stepper;

class CandidateEditor : public QWidget {
public:
    CandidateEditor(std::string title, std::vector<double> values, DoubleRange range, std::vector<double> defaults,
                    std::function<void(std::int64_t index, double value)> change, std::function<void()> reset,
                    QWidget* parent = nullptr);
    ~CandidateEditor() override;

    // The lowest and highest value candidate i may take: its neighbours' values one step away, the
    // range at the ends.
    static std::pair<double, double> bounds(const std::vector<double>& values, std::size_t index, DoubleRange range);

    // The owner's list after a change.
    void setValues(std::vector<double> values);
    const std::vector<double>& values() const { return values_; }
    bool offersReset() const { return values_ != defaults_; }
    void stepUp(std::size_t index);
    void stepDown(std::size_t index);

    void open();
    bool isOpen() const;
    QAbstractButton* button() const { return button_; }
    QWidget* popup() const { return popup_; }
    // The popup's parts: the candidates' shown texts, their steppers and the reset button (null while
    // the list is the defaults).
    std::vector<std::string> shownValues() const;
    const std::vector<Stepper*>& steppers() const { return steppers_; }
    QAbstractButton* resetButton() const { return resetButton_; }

private:
    void fill();

    std::string title_;
    std::vector<double> values_;
    DoubleRange range_;
    std::vector<double> defaults_;
    std::function<void(std::int64_t, double)> change_;
    std::function<void()> reset_;
    QAbstractButton* button_ = nullptr;
    QWidget* popup_ = nullptr;
    QWidget* rows_ = nullptr;
    std::vector<Stepper*> steppers_;
    QAbstractButton* resetButton_ = nullptr;
};

} // namespace varnok
