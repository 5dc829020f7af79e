// Queries of the physics world: overlap sphere and ray cast.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/ShapeOverlap.h"

namespace engine {

using namespace physics;

namespace {

// Turns Bullet's contact points into colliders for OverlapSphere, for shapes its direct test
// cannot decide. It appends to the caller's list, which may already hold results of that test.
struct SphereCallback : btCollisionWorld::ContactResultCallback {
    SphereCallback(PhysicsWorld::Impl& world, std::vector<Collider*>& out) : world(world), out(out) {}
    PhysicsWorld::Impl& world;
    std::vector<Collider*>& out;
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int, int,
                             const btCollisionObjectWrapper* wrapper1, int, int) override {
        // Touching at distance 0 is not an overlap; only a negative distance, real penetration,
        // counts.
        if (point.getDistance() >= 0) return 0;
        // The query object may arrive on either side of the pair, so it is recognised by address
        // and the other side is taken.
        const btCollisionObjectWrapper* other =
            wrapper0->getCollisionObject() == &world.queryObject ? wrapper1 : wrapper0;
        Collider* c = world.ColliderAt(other);
        // A mesh can yield many contact points, one per triangle touched, but its collider is
        // listed once.
        if (c && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
        return 0;
    }
};

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    // Stays -1 when the hit carries no local shape info. ColliderAt needs the index only for a
    // body with several shapes.
    int childIndex = -1;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        // Compound shapes report the child in the triangle index.
        int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        btScalar fraction = ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
        // The base call has just recorded the closest object, so the child is stored with it and
        // the two describe the same hit.
        if (m_collisionObject == result.m_collisionObject) childIndex = child;
        return fraction;
    }
};

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// Collision objects whose broad-phase bounds overlap the box and whose filters pair
// with (group, mask), in the broad phase's own order, into `queryFound`. The walk
// keeps its stack between queries: Bullet's own allocates one per query.
void PhysicsWorld::Impl::CollectInBounds(const btVector3& lower, const btVector3& upper, int group, int mask) {
    queryFound.clear();
    const btDbvtVolume bounds = btDbvtVolume::FromMM(lower, upper);
    // Bullet's broad phase keeps moving and resting proxies in two separate trees, so both are
    // walked.
    for (const btDbvt& tree : broadphase.m_sets) {
        if (!tree.m_root) continue;
        queryStack.clear();
        queryStack.push_back(tree.m_root);
        while (!queryStack.empty()) {
            const btDbvtNode* node = queryStack.back();
            queryStack.pop_back();
            // A node's volume encloses everything below it, so a miss here drops the whole
            // subtree.
            if (!Intersect(node->volume, bounds)) continue;
            if (node->isinternal()) {
                queryStack.push_back(node->childs[0]);
                queryStack.push_back(node->childs[1]);
                continue;
            }
            const auto* proxy = static_cast<const btBroadphaseProxy*>(node->data);
            // Both sides must accept the pair. With a mask of kAllSolids a trigger fails the first
            // half; the groups listed in MaskOf all accept kQuery, so queries pass the second.
            if (!(proxy->m_collisionFilterGroup & mask) || !(group & proxy->m_collisionFilterMask)) continue;
            queryFound.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
        }
    }
}

// Fills `out` with the indices of children whose bounds reach the world box. False means the
// compound has no tree (RebuildBody asks for one only above 8 pieces) and the caller must test
// every child; true with an empty list means none is near. It reuses queryStack, so it must not be
// called from inside the CollectInBounds walk.
bool PhysicsWorld::Impl::ChildrenNear(const btCompoundShape& compound, const btTransform& pose,
                                      const btVector3& lower, const btVector3& upper, std::vector<int>& out) {
    out.clear();
    const btDbvt* tree = compound.getDynamicAabbTree();
    if (!tree) return false;
    if (!tree->m_root) return true;
    // The world box in the compound's frame: the box around the turned box.
    const btVector3 centre = pose.invXform((lower + upper) * btScalar(0.5));
    // The absolute rotation gives a box that encloses the turned one: half extents (1, 1, 1) under
    // a 45 degree turn about Y become about (1.41, 1, 1.41). Extra children may be reported, but
    // none within reach is lost.
    const btVector3 half = pose.getBasis().transpose().absolute() * ((upper - lower) * btScalar(0.5));
    const btDbvtVolume bounds = btDbvtVolume::FromCE(centre, half);
    queryStack.clear();
    queryStack.push_back(tree->m_root);
    while (!queryStack.empty()) {
        const btDbvtNode* node = queryStack.back();
        queryStack.pop_back();
        if (!Intersect(node->volume, bounds)) continue;
        if (node->isinternal()) {
            queryStack.push_back(node->childs[0]);
            queryStack.push_back(node->childs[1]);
        } else {
            out.push_back(node->dataAsInt);
        }
    }
    // Ascending order matches a plain loop over the children, whatever the layout of the tree.
    std::sort(out.begin(), out.end());
    return true;
}

// Gathers candidates by bounds, decides each piece with SphereOverlap, then runs Bullet's contact
// test if any piece came back Unknown. Returns the number of distinct colliders in `out`, which is
// emptied first even when the arguments are rejected.
std::size_t PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& out,
                                        bool includeTriggers) {
    out.clear();
    if (!Finite(center) || !std::isfinite(radius) || radius < 0.0f) {
        impl->lastError = "OverlapSphere: the centre must be a finite point and the radius at least 0";
        std::fprintf(stderr, "sushiya: physics: %s\n", impl->lastError.c_str());
        return 0;
    }
    // Applies queued additions and removals before looking. It does not poll Transforms, so an
    // object moved directly through its Transform is found at its old place until the next step.
    impl->ProcessDirty();
    Impl& w = *impl;
    // A radius of 0 is accepted and becomes a sphere of 1e-6.
    const btScalar r = std::max(radius, 1e-6f);
    const btVector3 c = ToBullet(center);
    const int mask = kAllSolids | (includeTriggers ? kAllTriggers : 0);
    w.CollectInBounds(c - btVector3(r, r, r), c + btVector3(r, r, r), kQuery, mask);
    auto add = [&](Collider* collider) {
        if (collider && std::find(out.begin(), out.end(), collider) == out.end()) out.push_back(collider);
    };
    // Boxes, spheres and capsules by a direct test; anything else (meshes) by Bullet's.
    bool bulletNeeded = false;
    for (btCollisionObject* object : w.queryFound) {
        const auto* tag = static_cast<const PhysicsObjectTag*>(object->getUserPointer());
        if (!tag) continue;
        const btTransform& pose = object->getWorldTransform();
        // Static solids and triggers have a Bullet object of their own, so the tag is a collider
        // record; otherwise it is a body that may hold several.
        if (tag->kind != PhysicsObjectTag::Kind::Body) {
            const auto& record = *static_cast<const PhysicsColliderRecord*>(tag);
            if (!record.shape) continue;
            switch (SphereOverlap(c, r, *record.shape, pose)) {
                case OverlapResult::Overlapping: add(record.collider); break;
                case OverlapResult::Apart: break;
                case OverlapResult::Unknown: bulletNeeded = true; break;
            }
            continue;
        }
        const auto& body = *static_cast<const PhysicsBodyRecord*>(tag);
        auto test = [&](std::size_t i) {
            // Child i of the compound is shaped[i], because RebuildBody adds them in that order.
            // Without a compound the lone shape sits exactly at the body's frame.
            const btTransform piece =
                body.compound ? pose * body.compound->getChildTransform(static_cast<int>(i)) : pose;
            switch (SphereOverlap(c, r, *body.shaped[i]->shape, piece)) {
                case OverlapResult::Overlapping: add(body.shaped[i]->collider); break;
                case OverlapResult::Apart: break;
                case OverlapResult::Unknown: bulletNeeded = true; break;
            }
        };
        // A ring of many slats: only those whose bounds reach the sphere.
        if (body.compound && w.ChildrenNear(*body.compound, pose, c - btVector3(r, r, r), c + btVector3(r, r, r),
                                            w.childScratch)) {
            for (int i : w.childScratch) test(static_cast<std::size_t>(i));
            continue;
        }
        // Reached for a lone shape or a compound without a tree: every piece is tested.
        for (std::size_t i = 0; i < body.shaped.size(); ++i) test(i);
    }
    // Walks the same queryFound again, so nothing between the two loops may start another
    // CollectInBounds.
    if (bulletNeeded) {
        w.querySphere.setUnscaledRadius(r);
        w.queryObject.setWorldTransform(btTransform(btQuaternion::getIdentity(), c));
        SphereCallback callback(w, out);
        callback.m_collisionFilterGroup = kQuery;
        callback.m_collisionFilterMask = mask;
        for (btCollisionObject* object : w.queryFound) {
            const auto* tag = static_cast<const PhysicsObjectTag*>(object->getUserPointer());
            const btCollisionShape* shape = object->getCollisionShape();
            if (!tag || !shape || shape->isConvex() || shape->isCompound()) continue;
            w.world.contactPairTest(&w.queryObject, object, callback);
        }
    }
    return out.size();
}

// Finds the nearest collider along the ray. `hit` is reset first, so a rejected call or a miss
// leaves it at its defaults.
bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit,
                           bool includeTriggers) {
    hit = RaycastHit{};
    float length = glm::length(direction);
    // Written as !(length > 0) so that a NaN length is refused along with zero.
    if (!Finite(origin) || !Finite(direction) || !(length > 0.0f) || !std::isfinite(maxDistance) ||
        maxDistance < 0.0f) {
        impl->lastError = "Raycast: the origin and direction must be finite, the direction non-zero and the distance at least 0";
        std::fprintf(stderr, "sushiya: physics: %s\n", impl->lastError.c_str());
        return false;
    }
    impl->ProcessDirty();
    btVector3 from = ToBullet(origin);
    // Dividing by the length makes maxDistance a world distance: direction (0, 0, 2) with
    // maxDistance 10 ends 10 units along Z, not 20.
    btVector3 to = ToBullet(origin + direction / length * maxDistance);
    RayCallback callback(from, to);
    callback.m_collisionFilterGroup = kQuery;
    callback.m_collisionFilterMask = kAllSolids | (includeTriggers ? kAllTriggers : 0);
    impl->world.rayTest(from, to, callback);
    if (!callback.hasHit()) return false;
    Collider* c = impl->ColliderAt(callback.m_collisionObject, callback.childIndex);
    // A hit that cannot be traced to a collider, such as a child index out of range on a body of
    // several shapes, counts as a miss.
    if (!c) return false;
    hit.collider = c;
    hit.point = ToGlm(callback.m_hitPointWorld);
    hit.normal = ToGlm(callback.m_hitNormalWorld.normalized());
    // The fraction runs from 0 at the origin to 1 at the far end, so 0.25 of a 10 unit ray is 2.5.
    hit.distance = callback.m_closestHitFraction * maxDistance;
    return true;
}

}  // namespace engine
