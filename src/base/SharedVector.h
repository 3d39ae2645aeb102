#pragma once
// A vector whose copies share their elements until one of them changes (copy on write): a list of
// a thousand macros is copied on every keystroke in the editor, and only the macro edited needs
// steps of its own. Reading goes through the const members; every non-const member first makes the
// elements this copy's own, so a reference or iterator taken from a non-const access must not be
// kept across a copy of the vector. Equality first asks whether both share the same elements.
//
// The elements of a shared vector are never changed, so copies may be read on other threads. Its
// file form is the vector's (base/Json.h).

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace varnok {

template <class T>
class SharedVector {
public:
    using Vector = std::vector<T>;
    using value_type = T;
    using size_type = typename Vector::size_type;
    using difference_type = typename Vector::difference_type;
    using reference = T&;
    using const_reference = const T&;
    using iterator = typename Vector::iterator;
    using const_iterator = typename Vector::const_iterator;

    SharedVector() = default;
    SharedVector(Vector v) : p_(v.empty() ? nullptr : std::make_shared<Vector>(std::move(v))) {}
    SharedVector(std::initializer_list<T> list) : SharedVector(Vector(list)) {}
    template <class It>
    SharedVector(It first, It last) : SharedVector(Vector(first, last)) {}

    SharedVector& operator=(Vector v) {
        p_ = v.empty() ? nullptr : std::make_shared<Vector>(std::move(v));
        return *this;
    }
    SharedVector& operator=(std::initializer_list<T> list) { return *this = Vector(list); }

    // Reading.
    const Vector& get() const { return p_ ? *p_ : empty_(); }
    operator const Vector&() const { return get(); }
    size_type size() const { return get().size(); }
    bool empty() const { return get().empty(); }
    const_iterator begin() const { return get().begin(); }
    const_iterator end() const { return get().end(); }
    const_iterator cbegin() const { return get().begin(); }
    const_iterator cend() const { return get().end(); }
    const T& operator[](size_type i) const { return get()[i]; }
    const T& at(size_type i) const { return get().at(i); }
    const T& front() const { return get().front(); }
    const T& back() const { return get().back(); }

    // Changing: the elements become this copy's own first.
    Vector& edit() {
        if (!p_) p_ = std::make_shared<Vector>();
        else if (p_.use_count() > 1) p_ = std::make_shared<Vector>(*p_);
        return *p_;
    }
    // As the list a function changes in place.
    operator Vector&() { return edit(); }
    iterator begin() { return edit().begin(); }
    iterator end() { return edit().end(); }
    T& operator[](size_type i) { return edit()[i]; }
    T& at(size_type i) { return edit().at(i); }
    T& front() { return edit().front(); }
    T& back() { return edit().back(); }
    void push_back(const T& v) { edit().push_back(v); }
    void push_back(T&& v) { edit().push_back(std::move(v)); }
    template <class... A>
    T& emplace_back(A&&... a) { return edit().emplace_back(std::forward<A>(a)...); }
    void pop_back() { edit().pop_back(); }
    template <class... A>
    iterator insert(const_iterator at, A&&... a) {
        // The position's offset survives the copy that edit() may make.
        const auto offset = at - get().begin();
        Vector& v = edit();
        return v.insert(v.begin() + offset, std::forward<A>(a)...);
    }
    iterator erase(const_iterator at) {
        const auto offset = at - get().begin();
        Vector& v = edit();
        return v.erase(v.begin() + offset);
    }
    iterator erase(const_iterator first, const_iterator last) {
        const auto from = first - get().begin();
        const auto to = last - get().begin();
        Vector& v = edit();
        return v.erase(v.begin() + from, v.begin() + to);
    }
    template <class... A>
    void assign(A&&... a) {
        Vector v;
        v.assign(std::forward<A>(a)...);
        *this = std::move(v);
    }
    void clear() { p_.reset(); }
    void reserve(size_type n) { edit().reserve(n); }
    void resize(size_type n) { edit().resize(n); }

    friend bool operator==(const SharedVector& a, const SharedVector& b) { return a.p_ == b.p_ || a.get() == b.get(); }
    friend bool operator==(const SharedVector& a, const Vector& b) { return a.get() == b; }

private:
    static const Vector& empty_() {
        static const Vector none;
        return none;
    }
    std::shared_ptr<Vector> p_;
};

} // namespace varnok
