#include "vehicles/Wheels.h"

#include <cmath>
#include <string_view>

#include "platform/audio/AudioSource.h"
#include "platform/physics/Shape.h"
#include "platform/physics/RigidBody.h"
#include "vehicles/Skidmark.h"
#include "platform/physics/Terrain.h"
#include "platform/render/ParticleEmitter.h"

ENGINE_REGISTER_COMPONENT(Vanta::Wheels)

namespace Vanta {

namespace {

constexpr std::string_view kClone = "(Clone)";
constexpr std::string_view kInstance = " (Instance)";

// `name` is `base` followed by "(Clone)", compared without building the joined text.
bool IsCloneOf(std::string_view name, std::string_view base) {
    // The length test comes first, so the substr calls stay in range: for base "Dust" only an
    // 11-character name (4 + 7) gets as far as the text comparison.
    return name.size() == base.size() + kClone.size() && name.substr(0, base.size()) == base &&
           name.substr(base.size()) == kClone;
}

std::string WithoutInstance(std::string name) {
    // Repeated because a copy of a copy can carry the suffix twice: "Mud (Instance) (Instance)"
    // ends as "Mud". Each pass shortens the name, so the loop ends.
    for (size_t at = name.find(kInstance); at != std::string::npos; at = name.find(kInstance))
        name.erase(at, kInstance.size());
    return name;
}

}  // namespace

// ---- on the controller's request -----------------------------------------------------

void Wheels::SetupWheelCollider(float mass, float spring, float damper) {
    // Looked up here as well as in OnFirstFrame, so the suspension can be set whichever of the two
    // runs first.
    if (!wheelCollider) wheelCollider = Get<engine::WheelCollider>();
    if (!wheelCollider) return;
    engine::JointSpring s = wheelCollider->suspensionSpring;
    s.spring = spring;
    s.damper = damper;
    wheelCollider->suspensionSpring = s;
    wheelCollider->mass = mass;
    wheelCollider->wheelDampingRate = 1.f;
}

// ---- before the first frame ----------------------------------------------------------

void Wheels::OnFirstFrame() {
    surfaceManager = engine::Scene::FindFirst<SurfaceManager>();
    if (!surfaceManager) return;  // no surface table: this wheel has no surface effects

    if (!wheelCollider) wheelCollider = Get<engine::WheelCollider>();
    rigid_ = FindInParents<engine::RigidBody>();
    skidAudioSource = Get<engine::AudioSource>();
    if (skidAudioSource) {
        skidAudioSource->positional = 1.f;
        skidAudioSource->loop = true;
    }

    // One copy of each distinct skid particle template under this wheel, emitted by hand.
    auto addParticle = [this](const engine::Ref<engine::SceneObject>& tmpl) {
        if (!tmpl) return;
        const std::string childName = tmpl->name + std::string(kClone);
        for (const std::string& n : wheelParticleChildren)
            if (n == childName) return;
        engine::SceneObject* copy =
            engine::Copy(*tmpl, transform().position(), engine::QuaternionIdentity, &transform());
        if (!copy) return;
        for (engine::ParticleEmitter* e : copy->FindAllInChildren<engine::ParticleEmitter>(true)) e->emit = false;
        copy->name = childName;
        wheelParticleChildren.push_back(childName);
    };
    for (const auto& entry : surfaceManager->terrainSurfaceTypes) addParticle(entry.skidParticle);
    for (const auto& entry : surfaceManager->physicMaterialSurface) addParticle(entry.skidParticle);

    if (engine::Terrain* t = engine::Terrain::activeTerrain()) {
        terrain = t;
        terrainData = t->terrainData;
        splatPrototypes = terrainData ? &terrainData->layers : nullptr;
    }
}

// ---- every frame ---------------------------------------------------------------------

void Wheels::OnFrame() {
    if (!surfaceManager) return;
    const engine::WheelCollider* wheel = wheelCollider.get();
    if (!wheel) return;
    // The skid sound loops for the wheel's whole life; its volume decides whether it is heard.
    if (engine::AudioSource* audio = skidAudioSource.get(); audio && !audio->playing()) audio->Play();

    wheelHit = engine::WheelContact{};
    grounded_ = wheel->GetContact(wheelHit);
    if (!grounded_) wheelHit.collider = nullptr;

    DetectPhysicMaterial();
    DetectTerrain();  // second, so a terrain entry wins over a material entry
    Emit();
}

template <class Entry>
void Wheels::ApplySurface(const Entry& entry) {
    engine::AudioSource* audio = skidAudioSource.get();
    if (audio && entry.skidSound && audio->clip != entry.skidSound) audio->clip = entry.skidSound;

    // The entry's particle copy among this wheel's children, looked for again when another
    // entry applies, the children change or the one found is gone.
    const size_t children = transform().children().size();
    if (&entry != particleEntry_ || children != particleChildren_ || !particleToEmit) {
        particleEntry_ = &entry;
        particleChildren_ = children;
        particleToEmit = nullptr;
        if (const engine::SceneObject* particle = entry.skidParticle.get()) {
            const std::string& base = particle->name;
            for (engine::Transform* child : transform().children())
                if (IsCloneOf(child->sceneObject().name, base)) {
                    particleToEmit = child->sceneObject().FindInChildren<engine::ParticleEmitter>(true);
                    break;
                }
        }
    }

    // Off-road: a fast wheel throws dirt whether or not it slips.
    if (entry.surfaceType == SurfaceManager::SurfaceType::OffRoad && audio && rigid_ &&
        engine::Magnitude(rigid_->velocity()) > 5.f) {
        shouldEmit = true;
        audio->volume = 0.5f;
    }
    useSkidmarks = entry.allowSkidmark;
    wheelOnPenaltySurface = entry.isPenaltySurface;
}

void Wheels::DetectPhysicMaterial() {
    if (!wheelHit.collider || !wheelHit.collider->material) return;  // the last surface stays
    if (currentPhysicMaterial != wheelHit.collider->material) currentPhysicMaterial = wheelHit.collider->material;
    const auto& table = surfaceManager->physicMaterialSurface;
    // A copied collider carries its own "<name> (Instance)" copy of the shared material.
    if (strippedFor_ != currentPhysicMaterial.get() || entriesTable_ != table.data() || entriesTableSize_ != table.size()) {
        strippedFor_ = currentPhysicMaterial.get();
        strippedName_ = WithoutInstance(currentPhysicMaterial->name);
        entriesTable_ = table.data();
        entriesTableSize_ = table.size();
        materialEntries_.clear();
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i].physicMaterial && table[i].physicMaterial->name == strippedName_) materialEntries_.push_back(i);
    }
    for (size_t i : materialEntries_) ApplySurface(table[i]);  // the last match wins
}

void Wheels::DetectTerrain() {
    if (!terrain) return;
    if (wheelHit.collider) {
        const bool onTerrain = dynamic_cast<engine::TerrainShape*>(wheelHit.collider) != nullptr;
        if (onTerrain && splatPrototypes && !splatPrototypes->empty()) {
            // Sampled at the wheel's own position, and the result indexes splatPrototypes
            // directly, so that list must match the terrain's layers.
            const int layer = terrain->DominantLayerAt(transform().position());
            currentTexture = (*splatPrototypes)[static_cast<size_t>(layer)].textureName;
        } else {
            currentTexture.clear();
        }
    }
    // An entry without a texture stands for everything that is not the terrain.
    for (const auto& entry : surfaceManager->terrainSurfaceTypes)
        if (entry.texture == currentTexture) ApplySurface(entry);
}

void Wheels::Emit() {
    engine::AudioSource* audio = skidAudioSource.get();
    if (!shouldEmit || !grounded_) {
        lastSkid = -1;  // the skidmark chain breaks
        if (audio) audio->volume = std::max(0.f, audio->volume - engine::Clock::frameDelta());
        return;
    }
    if (particleToEmit) particleToEmit->Emit(1);
    if (!skidmarks_) skidmarks_ = engine::Scene::FindFirst<Skidmark>();
    if (skidmarks_) {
        if (useSkidmarks) {
            const engine::Vector3 ahead = rigid_ ? rigid_->velocity() * engine::Clock::stepDelta() : engine::Vector3(0, 0, 0);
            lastSkid = skidmarks_->AddSkidMark(wheelHit.point + ahead, wheelHit.normal, 0.5f, lastSkid);
        } else {
            lastSkid = -1;
        }
    }
    if (audio) audio->volume = std::min(1.f, std::fabs(wheelHit.sidewaysSlip) + std::fabs(wheelHit.forwardSlip) + 0.5f);
}

}  // namespace Vanta
