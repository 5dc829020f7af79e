// Queries of the physics world: overlap sphere and ray cast.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

using namespace physics;

namespace {

struct SphereCallback : btCollisionWorld::ContactResultCallback {
    SphereCallback(PhysicsWorld::Impl& world, std::vector<Collider*>& out) : world(world), out(out) {}
    PhysicsWorld::Impl& world;
    std::vector<Collider*>& out;
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int, int,
                             const btCollisionObjectWrapper* wrapper1, int, int) override {
        if (point.getDistance() >= 0) return 0;
        const btCollisionObjectWrapper* other =
            wrapper0->getCollisionObject() == &world.queryObject ? wrapper1 : wrapper0;
        Collider* c = world.ColliderAt(other);
        if (c && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
        return 0;
    }
};

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    int childIndex = -1;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        // Compound shapes report the child in the triangle index.
        int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        btScalar fraction = ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
        if (m_collisionObject == result.m_collisionObject) childIndex = child;
        return fraction;
    }
};

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

std::size_t PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& out,
                                        bool includeTriggers) {
    out.clear();
    if (!Finite(center) || !std::isfinite(radius) || radius < 0.0f) {
        impl->lastError = "OverlapSphere: the centre must be a finite point and the radius at least 0";
        std::fprintf(stderr, "sushiya: physics: %s\n", impl->lastError.c_str());
        return 0;
    }
    impl->ProcessDirty();
    impl->querySphere.setUnscaledRadius(std::max(radius, 1e-6f));
    impl->queryObject.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBullet(center)));
    SphereCallback callback(*impl, out);
    callback.m_collisionFilterGroup = kQuery;
    callback.m_collisionFilterMask = kAllSolids | (includeTriggers ? kAllTriggers : 0);
    impl->world.contactTest(&impl->queryObject, callback);
    return out.size();
}

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit,
                           bool includeTriggers) {
    hit = RaycastHit{};
    float length = glm::length(direction);
    if (!Finite(origin) || !Finite(direction) || !(length > 0.0f) || !std::isfinite(maxDistance) ||
        maxDistance < 0.0f) {
        impl->lastError = "Raycast: the origin and direction must be finite, the direction non-zero and the distance at least 0";
        std::fprintf(stderr, "sushiya: physics: %s\n", impl->lastError.c_str());
        return false;
    }
    impl->ProcessDirty();
    btVector3 from = ToBullet(origin);
    btVector3 to = ToBullet(origin + direction / length * maxDistance);
    RayCallback callback(from, to);
    callback.m_collisionFilterGroup = kQuery;
    callback.m_collisionFilterMask = kAllSolids | (includeTriggers ? kAllTriggers : 0);
    impl->world.rayTest(from, to, callback);
    if (!callback.hasHit()) return false;
    Collider* c = impl->ColliderAt(callback.m_collisionObject, callback.childIndex);
    if (!c) return false;
    hit.collider = c;
    hit.point = ToGlm(callback.m_hitPointWorld);
    hit.normal = ToGlm(callback.m_hitNormalWorld.normalized());
    hit.distance = callback.m_closestHitFraction * maxDistance;
    return true;
}

}  // namespace engine
