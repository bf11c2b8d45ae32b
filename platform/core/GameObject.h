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

class Scene;

class GameObject final : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";

    int layer() const { return layer_; }
    void SetLayer(int layer);

    Transform& transform() const { return *transform_; }

    // Active flags: activeSelf is this object's own; activeInHierarchy also needs every
    // parent active. Activation runs the first Awake/OnEnable, deactivation OnDisable
    // and ends the timed routines of every component below.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    bool CompareTag(std::string_view t) const { return tag == t; }

    // Components. AddComponent on a live active object runs Awake and OnEnable at once.
    template <class T> T* AddComponent();
    Component* AddComponent(const ComponentType& type);
    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // A template object sits in the resource cache: never ticked, never found.
    bool isTemplate() const { return isTemplate_; }
    bool isLive() const { return live_; }
    bool dontDestroyOnLoad() const { return dontDestroyOnLoad_; }

    // Finds over the live scene objects (active ones only, as a player would see them).
    static GameObject* Find(std::string_view name);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

private:
    friend class Engine;
    friend struct internal::Core;
    friend class Transform;
    friend class SceneLoader;
    friend class Resources;
    friend struct Copier;
    Component* Attach(std::unique_ptr<Component> c, const ComponentType* type, uint32_t callbacks);
    void RefreshActiveInHierarchy(bool parentActive);

    std::vector<std::unique_ptr<Component>> components_;
    Transform* transform_ = nullptr;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // becomes true when the object goes live
    bool isTemplate_ = false;
    bool live_ = false;  // in the scene and awake-able
    bool dontDestroyOnLoad_ = false;
    friend void DontDestroyOnLoad(GameObject* object);
};

// --- creating, copying, destroying -----------------------------------------------

// A new empty object in the running scene (live at once).
GameObject* CreateGameObject(std::string name = "GameObject", Transform* parent = nullptr);

// Copies the whole hierarchy under `original`: every described field of every component,
// references into the copied hierarchy redirected to the copy, run-time state fresh, and
// "(Clone)" appended to the root's name. The copy is live and awake
// when this returns.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
template <class T>
T* Instantiate(const T& component, const Vector3& position, const Quaternion& rotation) {
    GameObject* copy = Instantiate(component.gameObject(), position, rotation);
    return copy ? copy->template GetComponent<T>() : nullptr;
}

// Destroy at the end of this tick (after `delay` seconds of game time when given).
// Handles read empty from then on.
void Destroy(Object* object, float delay = 0.f);
inline void Destroy(GameObject& object, float delay = 0.f) { Destroy(&object, delay); }
// Destroy now: handles read empty as this returns.
void DestroyImmediate(Object* object);
void DontDestroyOnLoad(GameObject* object);

// Every component of type T on live objects, in creation order.
template <class T> T* FindObjectOfType(bool includeInactive = false);
template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false);

// Live root objects of the running scene, in creation order.
std::vector<GameObject*> SceneRoots();
// Every live object (creation order).
const std::vector<GameObject*>& LiveObjects();

// --- template definitions -------------------------------------------------------

struct ComponentType;
const ComponentType* FindComponentTypeOf(const std::type_info& info);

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
            const ComponentType* type;
            std::ptrdiff_t offset;
            bool match;
        };
        static std::vector<Entry> known;
        for (const Entry& e : known)
            if (e.type == d) return e.match ? reinterpret_cast<T*>(reinterpret_cast<char*>(c) + e.offset) : nullptr;
        T* r = dynamic_cast<T*>(c);
        known.push_back({d, r ? reinterpret_cast<char*>(r) - reinterpret_cast<char*>(c) : 0, r != nullptr});
        return r;
    }
}

// Appends every T among one object's components.
template <class T>
void AppendComponents(const GameObject& g, std::vector<T*>& out) {
    if constexpr (std::is_same_v<T, Transform>) {
        out.push_back(&g.transform());
    } else {
        const auto& comps = g.components();
        for (size_t i = std::is_same_v<T, Component> ? 0 : 1; i < comps.size(); ++i)
            if (auto* t = ComponentCast<T>(comps[i].get())) out.push_back(t);
    }
}

template <class T>
T* GameObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>();
    return static_cast<T*>(Attach(std::move(c), FindComponentTypeOf(typeid(T)), CallbackMaskOf<T>()));
}

template <class T>
T* GameObject::GetComponent() const {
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
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    AppendComponents(*this, out);
    return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && live_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* child : transform_->children()) {
        if (auto* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    // Depth first, in child order.
    auto walk = [&](auto&& self, const GameObject* g) -> void {
        if (!includeInactive && live_ && !g->activeInHierarchy_) return;
        AppendComponents(*g, out);
        for (Transform* child : g->transform_->children()) self(self, &child->gameObject());
    };
    walk(walk, this);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (Transform* t = transform_; t; t = t->parent())
        if (auto* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
}

template <class T> T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T> std::vector<T*> Component::GetComponents() const { return gameObject_->GetComponents<T>(); }
template <class T> T* Component::GetComponentInChildren(bool inc) const {
    return gameObject_->GetComponentInChildren<T>(inc);
}
template <class T> std::vector<T*> Component::GetComponentsInChildren(bool inc) const {
    return gameObject_->GetComponentsInChildren<T>(inc);
}
template <class T> T* Component::GetComponentInParent() const { return gameObject_->GetComponentInParent<T>(); }

template <class T>
T* FindObjectOfType(bool includeInactive) {
    for (GameObject* g : LiveObjects()) {
        if (!g || g->destroyPending() || (!includeInactive && !g->activeInHierarchy())) continue;
        if (auto* t = g->GetComponent<T>()) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    for (GameObject* g : LiveObjects()) {
        if (!g || g->destroyPending() || (!includeInactive && !g->activeInHierarchy())) continue;
        AppendComponents(*g, out);
    }
    return out;
}

}  // namespace engine
