#pragma once
// The component base: the moments the engine calls a component at, its enabled flag,
// its timed routines and delayed calls. A component overrides only the moments it needs;
// the engine notices which ones at registration and calls nothing else.
#include <functional>
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace engine {

namespace internal {
struct Core;
}

class SceneObject;
class Transform;
class Shape;     // platform/physics
struct Contact;   // platform/physics
struct ComponentType;

// Which moments a component type overrides (one bit per list the engine keeps).
enum CallbackBits : uint32_t {
    kCbFrame = 1u << 0,
    kCbAfterFrame = 1u << 1,
    kCbPhysicsStep = 1u << 2,
    kCbIkPass = 1u << 3,
    kCbBeforeDraw = 1u << 4,
    kCbTrigger = 1u << 5,
    kCbContact = 1u << 6,
    kCbFirstFrame = 1u << 7,
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    SceneObject& sceneObject() const { return *sceneObject_; }
    Transform& transform() const { return *transform_; }
    const std::string& name() const;
    const std::string& tag() const;
    bool HasTag(std::string_view t) const;

    // The enabled flag: a disabled component gets no every-frame or physics-step calls.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isRunning() const;

    // Lifecycle moments, in the order the engine calls them.
    virtual void OnCreate() {}
    virtual void OnEnabled() {}
    virtual void OnFirstFrame() {}
    virtual void OnPhysicsStep() {}
    virtual void OnEnterTrigger(Shape&) {}
    virtual void OnInsideTrigger(Shape&) {}
    virtual void OnLeaveTrigger(Shape&) {}
    virtual void OnContact(const Contact&) {}
    virtual void OnFrame() {}
    virtual void OnIkPass(int /*layerIndex*/) {}
    virtual void OnAfterFrame() {}
    virtual void OnBeforeDraw() {}
    virtual void OnDisabled() {}
    virtual void OnDestroyed() {}

    // Finds on the same object / its children / its parents (see SceneObject).
    template <class T> T* Get() const;
    template <class T> std::vector<T*> GetAll() const;
    template <class T> T* FindInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> FindAllInChildren(bool includeInactive = false) const;
    template <class T> T* FindInParents() const;

    // Timed routines owned by this component. Starting runs the routine at once up to
    // its first wait; it ends when this object is destroyed or deactivated.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    // Delayed and repeating calls on the game clock; they end with the component.
    void CallAfter(std::function<void()> call, float delay, std::string name = {});
    void CallEvery(std::function<void()> call, float delay, float rate, std::string name = {});
    void CancelCalls();
    void CancelCalls(const std::string& name);
    bool HasPendingCalls() const;

    // The registered type of this component (nullptr for unregistered test types).
    const ComponentType* type() const { return type_; }
    // The moments its type overrides (CallbackBits): the others are no calls to make.
    uint32_t callbackMask() const { return callbacks_; }

    BOOST_DESCRIBE_CLASS(Component, (), (), (), ())

private:
    friend class SceneObject;
    friend class Engine;
    friend struct Copier;
    friend struct internal::Core;
    SceneObject* sceneObject_ = nullptr;
    Transform* transform_ = nullptr;  // its object's, which an object keeps for life
    const ComponentType* type_ = nullptr;
    uint32_t callbacks_ = 0;
    bool enabled_ = true;
    bool created_ = false;
    bool enabledCalled_ = false;  // OnEnabled ran and OnDisabled has not yet
    bool started_ = false;
    bool startQueued_ = false;
    int32_t listSlot_[5] = {-1, -1, -1, -1, -1};  // index in each per-moment list
};

// Compile-time detection of the moments a type overrides: an inherited member has the
// base's member-pointer type, an override has the derived one.
template <class T>
constexpr uint32_t CallbackMaskOf() {
    uint32_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::OnFrame), void (Component::*)()>) m |= kCbFrame;
    if constexpr (!std::is_same_v<decltype(&T::OnAfterFrame), void (Component::*)()>) m |= kCbAfterFrame;
    if constexpr (!std::is_same_v<decltype(&T::OnPhysicsStep), void (Component::*)()>) m |= kCbPhysicsStep;
    if constexpr (!std::is_same_v<decltype(&T::OnIkPass), void (Component::*)(int)>) m |= kCbIkPass;
    if constexpr (!std::is_same_v<decltype(&T::OnBeforeDraw), void (Component::*)()>) m |= kCbBeforeDraw;
    if constexpr (!std::is_same_v<decltype(&T::OnFirstFrame), void (Component::*)()>) m |= kCbFirstFrame;
    if constexpr (!std::is_same_v<decltype(&T::OnEnterTrigger), void (Component::*)(Shape&)>
                  || !std::is_same_v<decltype(&T::OnInsideTrigger), void (Component::*)(Shape&)>
                  || !std::is_same_v<decltype(&T::OnLeaveTrigger), void (Component::*)(Shape&)>)
        m |= kCbTrigger;
    if constexpr (!std::is_same_v<decltype(&T::OnContact), void (Component::*)(const Contact&)>)
        m |= kCbContact;
    return m;
}

}  // namespace engine
