#pragma once
// A scene object: name, tag, layer, active flag, one transform and its components.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Transform.h"

namespace engine {

namespace internal {
struct Core;
}

class SceneObject final : public Object {
public:
    explicit SceneObject(std::string name = "SceneObject");
    ~SceneObject() override;

    std::string name;
    std::string tag = "Untagged";

    int layer() const { return layer_; }
    void SetLayer(int layer);

    Transform& transform() const { return *transform_; }

    // Active flags: activeFlag is this object's own; activeWithParents also needs every
    // parent active. Activation runs the first OnCreate/OnEnabled, deactivation OnDisabled
    // and ends the timed routines of every component below.
    bool activeFlag() const { return activeFlag_; }
    bool activeWithParents() const { return activeWithParents_; }
    void SetActiveFlag(bool active);

    bool HasTag(std::string_view t) const { return tag == t; }

    // Components. Add on a live active object runs OnCreate and OnEnabled at once.
    template <class T> T* Add();
    Component* Add(const ComponentType& type);
    template <class T> T* Get() const;
    template <class T> std::vector<T*> GetAll() const;
    template <class T> T* FindInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> FindAllInChildren(bool includeInactive = false) const;
    template <class T> T* FindInParents() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // A template object sits in the resource cache: never ticked, never found.
    bool isTemplate() const { return isTemplate_; }
    bool isLive() const { return live_; }
    bool keptAcrossLoads() const { return keptAcrossLoads_; }


private:
    friend class Engine;
    friend struct internal::Core;
    friend class Transform;
    friend class SceneLoader;
    friend class Content;
    friend struct Copier;
    Component* Attach(std::unique_ptr<Component> c, const ComponentType* type, uint32_t callbacks);
    void RefreshActiveWithParents(bool parentActive);

    std::vector<std::unique_ptr<Component>> components_;
    Transform* transform_ = nullptr;
    int layer_ = 0;
    bool activeFlag_ = true;
    bool activeWithParents_ = false;  // becomes true when the object goes live
    bool isTemplate_ = false;
    bool live_ = false;  // in the scene and awake-able
    bool keptAcrossLoads_ = false;
    friend void KeepAcrossLoads(SceneObject* object);
};

// --- creating, copying, destroying -----------------------------------------------

// A new empty object in the running scene (live at once).
SceneObject* CreateSceneObject(std::string name = "SceneObject", Transform* parent = nullptr);

// Copies the whole hierarchy under `original`: every described field of every component,
// references into the copied hierarchy redirected to the copy, run-time state fresh, and
// "(Clone)" appended to the root's name. The copy is live and awake
// when this returns.
SceneObject* Copy(const SceneObject& original, Transform* parent = nullptr);
SceneObject* Copy(const SceneObject& original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
template <class T>
T* Copy(const T& component, const Vector3& position, const Quaternion& rotation) {
    SceneObject* copy = Copy(component.sceneObject(), position, rotation);
    return copy ? copy->template Get<T>() : nullptr;
}

// Destroy at the end of this tick (after `delay` seconds of game time when given).
// Handles read empty from then on.
void Destroy(Object* object, float delay = 0.f);
inline void Destroy(SceneObject& object, float delay = 0.f) { Destroy(&object, delay); }
// Destroy now: handles read empty as this returns.
void DestroyImmediate(Object* object);
void KeepAcrossLoads(SceneObject* object);

// The running scene: finds over its live objects (active ones only unless asked, as a
// player would see them), in creation order.
class Scene {
public:
    // By name; "Parent/Child" walks down from a root.
    static SceneObject* FindByName(std::string_view name);
    static SceneObject* FindByTag(std::string_view tag);
    static std::vector<SceneObject*> FindAllByTag(std::string_view tag);
    // Every component of type T on live objects.
    template <class T> static T* FindFirst(bool includeInactive = false);
    template <class T> static std::vector<T*> FindAll(bool includeInactive = false);
    // Live root objects.
    static std::vector<SceneObject*> Roots();
    // Every live object.
    static const std::vector<SceneObject*>& Objects();
};

// --- template definitions -------------------------------------------------------

struct ComponentType;
const ComponentType* FindComponentTypeOf(const std::type_info& info);
size_t ComponentTypeIndex(const ComponentType& type);

// A dynamic_cast from a component to T, remembered per registered component type: the
// answer (and the pointer offset) is the same for every component of one type, and the
// finds run every frame for every racer.
template <class T>
T* ComponentCast(Component* c) {
    if constexpr (std::is_same_v<T, Component>) {
        return c;
    } else {
        const ComponentType* d = c->type();
        if (!d) return dynamic_cast<T*>(c);
        struct Entry {
            std::ptrdiff_t offset = 0;
            int8_t match = -1;  // -1: not learned yet
        };
        // Facts about types, by their registered index: each thread learns its own.
        thread_local std::vector<Entry> known;
        const size_t index = ComponentTypeIndex(*d);
        if (index < known.size() && known[index].match >= 0)
            return known[index].match ? reinterpret_cast<T*>(reinterpret_cast<char*>(c) + known[index].offset) : nullptr;
        T* r = dynamic_cast<T*>(c);
        if (known.size() <= index) known.resize(index + 1);
        known[index] = {r ? reinterpret_cast<char*>(r) - reinterpret_cast<char*>(c) : 0, static_cast<int8_t>(r != nullptr)};
        return r;
    }
}

// Appends every T among one object's components.
template <class T>
void AppendComponents(const SceneObject& g, std::vector<T*>& out) {
    if constexpr (std::is_same_v<T, Transform>) {
        out.push_back(&g.transform());
    } else {
        const auto& comps = g.components();
        for (size_t i = std::is_same_v<T, Component> ? 0 : 1; i < comps.size(); ++i)
            if (auto* t = ComponentCast<T>(comps[i].get())) out.push_back(t);
    }
}

template <class T>
T* SceneObject::Add() {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>();
    return static_cast<T*>(Attach(std::move(c), FindComponentTypeOf(typeid(T)), CallbackMaskOf<T>()));
}

template <class T>
T* SceneObject::Get() const {
    if constexpr (std::is_same_v<T, Transform>) {
        return transform_;
    } else {
        // Element 0 is always the transform: only asked for by name above.
        for (size_t i = 1; i < components_.size(); ++i)
            if (auto* t = ComponentCast<T>(components_[i].get())) return t;
        return nullptr;
    }
}

template <class T>
std::vector<T*> SceneObject::GetAll() const {
    std::vector<T*> out;
    AppendComponents(*this, out);
    return out;
}

template <class T>
T* SceneObject::FindInChildren(bool includeInactive) const {
    if (!includeInactive && !activeWithParents_ && live_) return nullptr;
    if (auto* t = Get<T>()) return t;
    for (Transform* child : transform_->children()) {
        if (auto* t = child->sceneObject().FindInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::FindAllInChildren(bool includeInactive) const {
    std::vector<T*> out;
    // Depth first, in child order.
    auto walk = [&](auto&& self, const SceneObject* g) -> void {
        if (!includeInactive && live_ && !g->activeWithParents_) return;
        AppendComponents(*g, out);
        for (Transform* child : g->transform_->children()) self(self, &child->sceneObject());
    };
    walk(walk, this);
    return out;
}

template <class T>
T* SceneObject::FindInParents() const {
    for (Transform* t = transform_; t; t = t->parent())
        if (auto* c = t->sceneObject().Get<T>()) return c;
    return nullptr;
}

template <class T> T* Component::Get() const { return sceneObject_->Get<T>(); }
template <class T> std::vector<T*> Component::GetAll() const { return sceneObject_->GetAll<T>(); }
template <class T> T* Component::FindInChildren(bool inc) const {
    return sceneObject_->FindInChildren<T>(inc);
}
template <class T> std::vector<T*> Component::FindAllInChildren(bool inc) const {
    return sceneObject_->FindAllInChildren<T>(inc);
}
template <class T> T* Component::FindInParents() const { return sceneObject_->FindInParents<T>(); }

template <class T>
T* Scene::FindFirst(bool includeInactive) {
    for (SceneObject* g : Scene::Objects()) {
        if (!g || g->destroyPending() || (!includeInactive && !g->activeWithParents())) continue;
        if (auto* t = g->Get<T>()) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> Scene::FindAll(bool includeInactive) {
    std::vector<T*> out;
    for (SceneObject* g : Scene::Objects()) {
        if (!g || g->destroyPending() || (!includeInactive && !g->activeWithParents())) continue;
        AppendComponents(*g, out);
    }
    return out;
}

}  // namespace engine
