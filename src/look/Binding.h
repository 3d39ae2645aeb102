#pragma once
// A two-way link to a value the caller owns: the controls read it when they draw and write it
// when the user chooses, and never keep a copy of their own.

#include "base/Published.h"

#include <functional>
#include <utility>

namespace varnok {

template <class T>
struct Binding {
    std::function<T()> get;
    std::function<void(const T&)> set;

    static Binding of(Published<T>& cell) {
        return {[&cell] { return cell.get(); }, [&cell](const T& v) { cell.set(v); }};
    }
    // A value held by the caller.
    static Binding of(T& value) {
        return {[&value] { return value; }, [&value](const T& v) { value = v; }};
    }
};

} // namespace varnok
