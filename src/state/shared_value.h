#pragma once

// SharedValue: an immutable value held once and shared by every copy of the state that holds
// it. The model's slices keep their large lists in it, so that copying a slice before a change
// and comparing it afterwards costs a pointer, not 100 000 titles. A new value replaces the
// old one whole; nobody writes through a SharedValue.

#include <memory>
#include <utility>

namespace zuno {

template <typename T>
class SharedValue {
public:
    SharedValue() = default;
    // Implicit, so that a slice field takes a freshly read list by plain assignment.
    SharedValue(T value) : value_(std::make_shared<const T>(std::move(value))) {}  // NOLINT
    // Shares a value read elsewhere; none reads as the empty value.
    SharedValue(std::shared_ptr<const T> value) : value_(std::move(value)) {}  // NOLINT

    const T& get() const noexcept { return value_ ? *value_ : none(); }
    const T& operator*() const noexcept { return get(); }
    const T* operator->() const noexcept { return &get(); }
    operator const T&() const noexcept { return get(); }  // NOLINT: reads as the value it holds

    // A held list reads as the list.
    auto begin() const noexcept { return get().begin(); }
    auto end() const noexcept { return get().end(); }
    auto size() const noexcept { return get().size(); }
    bool empty() const noexcept { return get().empty(); }

    // Two copies of one value compare without reading it; different values compare by content.
    friend bool operator==(const SharedValue& a, const SharedValue& b) {
        return a.value_ == b.value_ || a.get() == b.get();
    }

private:
    static const T& none() noexcept {
        static const T none{};
        return none;
    }

    std::shared_ptr<const T> value_;
};

}  // namespace zuno
