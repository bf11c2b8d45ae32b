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

class GameObject;
class Transform;
class Collider;     // platform/physics
struct Collision;   // platform/physics
struct ComponentType;

// Which moments a component type overrides (one bit per list the engine keeps).
enum CallbackBits : uint32_t {
    kCbUpdate = 1u << 0,
    kCbLateUpdate = 1u << 1,
    kCbFixedUpdate = 1u << 2,
    kCbAnimatorIK = 1u << 3,
    kCbWillRender = 1u << 4,
    kCbTrigger = 1u << 5,
    kCbCollision = 1u << 6,
    kCbStart = 1u << 7,
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view t) const;

    // The enabled flag: a disabled component gets no every-frame or physics-step calls.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const;

    // Lifecycle moments, in the order the engine calls them.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void Update() {}
    virtual void OnAnimatorIK(int /*layerIndex*/) {}
    virtual void LateUpdate() {}
    virtual void OnWillRenderObject() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Finds on the same object / its children / its parents (see GameObject).
    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;

    // Timed routines owned by this component. Starting runs the routine at once up to
    // its first wait; it ends when this object is destroyed or deactivated.
    RoutineId StartCoroutine(Routine routine);
    void StopCoroutine(RoutineId id);
    void StopAllCoroutines();

    // Delayed and repeating calls on the game clock; they end with the component.
    void Invoke(std::function<void()> call, float delay, std::string name = {});
    void InvokeRepeating(std::function<void()> call, float delay, float rate, std::string name = {});
    void CancelInvoke();
    void CancelInvoke(const std::string& name);
    bool IsInvoking() const;

    // The registered type of this component (nullptr for unregistered test types).
    const ComponentType* type() const { return type_; }

    BOOST_DESCRIBE_CLASS(Component, (), (), (), ())

private:
    friend class GameObject;
    friend class Engine;
    friend struct Copier;
    friend struct internal::Core;
    GameObject* gameObject_ = nullptr;
    const ComponentType* type_ = nullptr;
    uint32_t callbacks_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool started_ = false;
    bool startQueued_ = false;
    int32_t listSlot_[5] = {-1, -1, -1, -1, -1};  // index in each per-moment list
};

// Compile-time detection of the moments a type overrides: an inherited member has the
// base's member-pointer type, an override has the derived one.
template <class T>
constexpr uint32_t CallbackMaskOf() {
    uint32_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= kCbUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= kCbLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= kCbFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::OnAnimatorIK), void (Component::*)(int)>) m |= kCbAnimatorIK;
    if constexpr (!std::is_same_v<decltype(&T::OnWillRenderObject), void (Component::*)()>) m |= kCbWillRender;
    if constexpr (!std::is_same_v<decltype(&T::Start), void (Component::*)()>) m |= kCbStart;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), void (Component::*)(Collider&)>
                  || !std::is_same_v<decltype(&T::OnTriggerStay), void (Component::*)(Collider&)>
                  || !std::is_same_v<decltype(&T::OnTriggerExit), void (Component::*)(Collider&)>)
        m |= kCbTrigger;
    if constexpr (!std::is_same_v<decltype(&T::OnCollisionEnter), void (Component::*)(const Collision&)>)
        m |= kCbCollision;
    return m;
}

}  // namespace engine
