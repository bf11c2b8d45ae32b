#pragma once
// A described field whose writes go through its owner: `slider->value = 0.5f` clamps and
// tells the listeners, `float v = slider->value` just reads. Scene files and copies set the
// stored value directly (no notification), exactly like any other field.
//
//     class Slider : public Control {
//     public:
//         Property<float> value{this, [](void* self, float v) { static_cast<Slider*>(self)->SetValue(v); }};
//     };
//
// Read it into a plain variable (`float v = slider->value;`, not `auto`: a Property cannot be
// copied out of its owner); `field->text->size()` reaches the stored value's own members.
#include <utility>

#include "platform/core/Reflection.h"

namespace engine {

template <class T>
class Property {
public:
    using Setter = void (*)(void* owner, T value);

    Property(void* owner, Setter setter, T initial = T{}) : value_(std::move(initial)), owner_(owner), setter_(setter) {}
    // Copies keep their own owner: only the value travels.
    Property(const Property&) = delete;
    Property& operator=(const Property& other) {
        *this = other.value_;
        return *this;
    }

    Property& operator=(T v) {
        if (setter_) setter_(owner_, std::move(v));
        else value_ = std::move(v);
        return *this;
    }
    operator const T&() const { return value_; }
    const T& get() const { return value_; }
    const T* operator->() const { return &value_; }
    friend bool operator==(const Property& a, const T& b) { return a.value_ == b; }
    // Stores without the owner's checks or listeners (the owner's own setter uses this).
    void SetRaw(T v) { value_ = std::move(v); }

private:
    T value_;
    void* owner_;
    Setter setter_;
};

template <class T>
struct FieldTraits<Property<T>> {
    static constexpr bool custom = true;
    static void Read(Property<T>& out, const Json& j, ReadContext& ctx) {
        T v{};
        ReadValue(v, j, ctx);
        out.SetRaw(std::move(v));
    }
    static void Copy(Property<T>& dst, const Property<T>& src, const CopyMap&) { dst.SetRaw(src.get()); }
};

}  // namespace engine
