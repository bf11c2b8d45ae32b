/*
 * Counts vehicles as they enter the finish trigger and reports the result to the level's GamePlay
 * once it is decided. Opponents are counted only until the player arrives, so the count also gives
 * the player's place.
 */
#include "shell/CollisionDetection.h"

#include "platform/physics/RigidBody.h"
#include "platform/physics/Shape.h"
#include "shell/GamePlay.h"

void CollisionDetection::OnFirstFrame() {
    if (engine::SceneObject* g = engine::Scene::FindByName("GamePlayManager")) complete = g->Get<GamePlay>();
}

void CollisionDetection::OnEnterTrigger(engine::Shape& other) {
    // The vehicle is the object of the body the collider belongs to.
    engine::SceneObject* vehicle = &other.sceneObject();
    if (engine::RigidBody* body = other.attachedRigidBody()) vehicle = &body->sceneObject();
    for (const auto& a : arrived)
        if (a.get() == vehicle) return;
    if (!vehicle->HasTag("Player") && !vehicle->HasTag("Opponent")) return;
    arrived.emplace_back(vehicle);

    if (vehicle->HasTag("Player")) {
        isWin = true;
        // With three opponents and two already in, this passes 2, which GameWin shows as place 3.
        if (carsReached != TotalOpponents && complete) complete->GameWin(carsReached);
    }
    if (vehicle->HasTag("Opponent") && !isWin) carsReached += 1;
    if (carsReached == TotalOpponents && !isWin && complete) complete->GameOver();
}

ENGINE_REGISTER_COMPONENT(CollisionDetection)
