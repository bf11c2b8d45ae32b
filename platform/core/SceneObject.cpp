/*
 * Assembles, activates, finds, copies and destroys scene objects. CreateSceneObject and Copy put
 * an object together while it is not live and only then pass it to Core::AddLive. Activation flows
 * down the transform tree: an object combines its own flag with its parent's result and enables or
 * disables its components to match. The finds walk the shared list of live objects. Destroy marks
 * and queues; DestroyImmediate goes to Core at once.
 */
#include "platform/core/SceneObject.h"

#include <algorithm>

#include "platform/core/EngineInternal.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"

namespace engine {

using namespace internal;

// transform_ is set before Attach, which copies it into the component being added, here the
// transform itself. Going in first keeps the transform at element 0, which loops starting at 1
// rely on.
SceneObject::SceneObject(std::string objectName) : name(std::move(objectName)) {
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    Attach(std::move(t), nullptr, 0);
}

SceneObject::~SceneObject() {
    // Children belong to their parent: they go with it.
    std::vector<Transform*> kids = transform_->children_;
    // Links are cut in both directions before any child is deleted, so a child's destruction
    // cannot reach back into this list; the loop runs over the copy.
    transform_->children_.clear();
    for (Transform* child : kids) {
        child->parent_ = nullptr;
        delete &child->sceneObject();
    }
    // Components go last-added first, the transform last of all.
    while (!components_.empty()) components_.pop_back();
}

void SceneObject::SetLayer(int layer) {
    if (layer != layer_ && transform_ && transform_->watched_) ++Transform::watchedChanges_;
    layer_ = layer;
}

Component* SceneObject::Attach(std::unique_ptr<Component> c, const ComponentType* type, uint32_t callbacks) {
    Component* raw = c.get();
    raw->sceneObject_ = this;
    raw->transform_ = transform_;
    raw->type_ = type;
    raw->callbacks_ = callbacks;
    components_.push_back(std::move(c));
    // On an object that is not live nothing runs yet. On a live but inactive one the component is
    // listed but not enabled; RefreshActiveWithParents does that later.
    if (live_) {
        Core::RegisterInLists(raw);
        if (activeWithParents_) Core::EnableComponent(raw);
    }
    return raw;
}

Component* SceneObject::Add(const ComponentType& type) {
    return Attach(type.create(), &type, type.callbacks);
}

void SceneObject::SetActiveFlag(bool active) {
    if (activeFlag_ == active) return;
    activeFlag_ = active;
    // A root has no parent to hold it back, so it counts as having an active one.
    Transform* p = transform_->parent();
    RefreshActiveWithParents(p ? p->sceneObject().activeWithParents_ : true);
}

void SceneObject::RefreshActiveWithParents(bool parentActive) {
    bool now = live_ && activeFlag_ && parentActive;
    if (now != activeWithParents_) {
        activeWithParents_ = now;
        if (now) {
            // Indexes instead of iterators, because a callback may add components and grow the
            // vector. The flag is tested each round, so a callback that deactivates this object
            // stops the rest.
            for (size_t i = 0; i < components_.size() && activeWithParents_; ++i) Core::EnableComponent(components_[i].get());
        } else {
            Core::StopRoutinesOfObject(this);
            for (size_t i = 0; i < components_.size(); ++i) Core::DisableComponent(components_[i].get());
        }
    }
    // Children get the field, not `now`, since a callback above may have changed it. With parent
    // on, child off and grandchild on, the child passes false down and the grandchild ends
    // inactive.
    for (size_t i = 0; i < transform_->children_.size(); ++i)
        transform_->children_[i]->sceneObject().RefreshActiveWithParents(activeWithParents_);
}

SceneObject* Scene::FindByName(std::string_view objectName) {
    if (objectName.find('/') != std::string_view::npos) {
        // "Track/Gate/Left" splits at the first slash: roots named "Track" are tried in turn, and
        // each looks up "Gate/Left" below itself. Root and target must both be active.
        auto slash = objectName.find('/');
        std::string_view rootName = objectName.substr(0, slash);
        for (SceneObject* g : Scene::Roots()) {
            if (g->name != rootName || !g->activeWithParents()) continue;
            if (Transform* t = g->transform().Find(objectName.substr(slash + 1)))
                if (t->sceneObject().activeWithParents()) return &t->sceneObject();
        }
        return nullptr;
    }
    for (SceneObject* g : S().liveObjects)
        if (g && !g->destroyPending() && g->activeWithParents() && g->name == objectName) return g;
    return nullptr;
}

SceneObject* Scene::FindByTag(std::string_view t) {
    for (SceneObject* g : S().liveObjects)
        if (g && !g->destroyPending() && g->activeWithParents() && g->tag == t) return g;
    return nullptr;
}

std::vector<SceneObject*> Scene::FindAllByTag(std::string_view t) {
    std::vector<SceneObject*> out;
    for (SceneObject* g : S().liveObjects)
        if (g && !g->destroyPending() && g->activeWithParents() && g->tag == t) out.push_back(g);
    return out;
}

// --- free functions -----------------------------------------------------------------

const ComponentType* FindComponentTypeOf(const std::type_info& info) { return ComponentTypes::Find(info); }
size_t ComponentTypeIndex(const ComponentType& type) { return type.index; }

SceneObject* CreateSceneObject(std::string objectName, Transform* parent) {
    auto* g = new SceneObject(std::move(objectName));
    // Attached before AddLive, so the object goes live already in its place under the parent.
    if (parent) g->transform().AttachTo(parent, false);
    Core::AddLive(g);
    return g;
}

// Copies of whole hierarchies: objects first, then every described field with references
// redirected, then the copy goes live.
struct Copier {
    CopyMap map;
    std::vector<std::pair<const Component*, Component*>> pairs;

    SceneObject* CopyObject(const SceneObject& src, Transform* parent) {
        auto* g = new SceneObject(src.name);
        g->tag = src.tag;
        g->layer_ = src.layer_;
        g->activeFlag_ = src.activeFlag_;
        Transform& t = *g->transform_;
        t.localPosition_ = src.transform_->localPosition_;
        t.localRotation_ = src.transform_->localRotation_;
        t.localScale_ = src.transform_->localScale_;
        if (parent) {
            t.parent_ = parent;
            parent->children_.push_back(&t);
        }
        map.map[&src] = g;
        map.map[src.transform_] = g->transform_;
        // Starts at 1 because the constructor already made the copy's transform.
        for (size_t i = 1; i < src.components_.size(); ++i) {
            const Component* sc = src.components_[i].get();
            const ComponentType* type = sc->type_;
            if (!type) {
                Log::Warning("Cannot copy an unregistered component on '" + src.name + "'; it is left out of the copy.");
                continue;
            }
            Component* dc = g->Attach(type->create(), type, type->callbacks);
            dc->enabled_ = sc->enabled_;
            map.map[sc] = dc;
            pairs.emplace_back(sc, dc);
        }
        for (Transform* child : src.transform_->children_) CopyObject(child->sceneObject(), g->transform_);
        return g;
    }

    // A separate pass, because a field may refer to something copied later: a parent's component
    // pointing at its child needs the child in the map first.
    void CopyFields() {
        for (auto& [src, dst] : pairs) src->type_->copy(*src, *dst, map);
    }
};

// The copy is returned not live and without "(Clone)"; making it live is left to the caller.
SceneObject* CopyForScene(const SceneObject& original) {
    Copier copier;
    SceneObject* copy = copier.CopyObject(original, nullptr);
    copier.CopyFields();
    return copy;
}

// A null position or rotation keeps the copied local value. Placement comes after the parent is
// set and before AddLive, so the first callbacks see the final place.
static SceneObject* InstantiateImpl(const SceneObject& original, const Vector3* position, const Quaternion* rotation,
                                   Transform* parent) {
    Copier copier;
    copier.pairs.reserve(64);
    copier.map.map.reserve(256);
    SceneObject* copy = copier.CopyObject(original, nullptr);
    copier.CopyFields();
    copy->name += "(Clone)";
    if (parent) copy->transform().AttachTo(parent, false);
    if (position) copy->transform().SetPosition(*position);
    if (rotation) copy->transform().SetRotation(*rotation);
    Core::AddLive(copy);
    return copy;
}

SceneObject* Copy(const SceneObject& original, Transform* parent) {
    return InstantiateImpl(original, nullptr, nullptr, parent);
}

SceneObject* Copy(const SceneObject& original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
    return InstantiateImpl(original, &position, &rotation, parent);
}

void Destroy(Object* object, float delay) {
    if (!object) return;
    State& s = S();
    if (delay > 0) {
        // Keeps a handle, not a pointer, since the object may be gone by then. At 10.0 with a
        // delay of 2.5 it falls due at 12.5; until then it is not marked and finds still return
        // it.
        s.delayedDestroy.push_back({object->handle(), s.now + static_cast<double>(delay)});
        return;
    }
    // Catches repeats, and also a child whose parent was destroyed first: it is already marked and
    // goes with the parent.
    if (object->destroyPending_) return;
    object->destroyPending_ = true;
    if (auto* g = dynamic_cast<SceneObject*>(object)) {
        // Children are going too: finds should stop seeing them from now on.
        std::vector<Transform*> below;
        g->transform().GetDescendants(below);
        for (Transform* t : below) t->sceneObject().destroyPending_ = true;
    }
    s.pendingDestroy.push_back(object->handle());
}

void DestroyImmediate(Object* object) {
    if (!object) return;
    if (auto* g = dynamic_cast<SceneObject*>(object)) {
        Core::DestroyNow(g);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        Core::DestroyComponentNow(c);
    }
}

void KeepAcrossLoads(SceneObject* object) {
    if (!object) return;
    // Only a root survives on its own; a child goes with its root.
    object->transform().root().sceneObject().keptAcrossLoads_ = true;
}

std::vector<SceneObject*> Scene::Roots() {
    std::vector<SceneObject*> roots;
    for (SceneObject* g : S().liveObjects)
        if (g && !g->transform().parent()) roots.push_back(g);
    return roots;
}

// Slots can be null, so callers must test each pointer before using it.
const std::vector<SceneObject*>& Scene::Objects() { return S().liveObjects; }

}  // namespace engine
