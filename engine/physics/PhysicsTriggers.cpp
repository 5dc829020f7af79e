// Trigger overlaps of the physics world: found after each step from the
// broad phase's pairs and exact contact tests, kept per collider pair, and
// delivered as enter / stay / exit callbacks once all are known.

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>

#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/ShapeOverlap.h"
#include "engine/scene/GameObject.h"

namespace engine {

using namespace physics;

namespace {

std::uint64_t PairKey(ObjectId a, ObjectId b) {
    std::uint32_t low = std::min(a.index, b.index), high = std::max(a.index, b.index);
    return (static_cast<std::uint64_t>(low) << 32) | high;
}

PhysicsBodyRecord* OwnerOf(const PhysicsObjectTag* tag) {
    if (!tag) return nullptr;
    if (tag->kind == PhysicsObjectTag::Kind::Body)
        return const_cast<PhysicsBodyRecord*>(static_cast<const PhysicsBodyRecord*>(tag));
    return static_cast<const PhysicsColliderRecord*>(tag)->body;
}

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    explicit OverlapCallback(PhysicsWorld::Impl& world) : world(world) {}
    PhysicsWorld::Impl& world;
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int, int,
                             const btCollisionObjectWrapper* wrapper1, int, int) override {
        // Touching is not overlapping: only a contact of negative distance counts.
        if (point.getDistance() < 0) world.NoteContact(wrapper0, wrapper1);
        return 0;
    }
};

// The convex pieces of an object that reach into the other side's bounds (a curved
// belt of slats mostly lies far from a zone); false when it has a shape GJK cannot
// take (a mesh).
bool TriggerPiecesOf(PhysicsWorld::Impl& world, const btCollisionObject* object, const btVector3& otherLower,
                     const btVector3& otherUpper, std::vector<TriggerPiece>& out) {
    const auto* tag = static_cast<const PhysicsObjectTag*>(object->getUserPointer());
    if (!tag) return false;
    auto add = [&](const PhysicsColliderRecord& r, const btTransform& pose) {
        if (!r.shape || !r.shape->isConvex()) return false;
        const auto* shape = static_cast<const btConvexShape*>(r.shape.get());
        btVector3 lower, upper;
        shape->getAabb(pose, lower, upper);
        if (TestAabbAgainstAabb2(lower, upper, otherLower, otherUpper))
            out.push_back({r.collider, r.isTrigger, shape, pose, lower, upper});
        return true;
    };
    if (tag->kind != PhysicsObjectTag::Kind::Body)
        return add(*static_cast<const PhysicsColliderRecord*>(tag), object->getWorldTransform());
    const auto* body = static_cast<const PhysicsBodyRecord*>(tag);
    // Meshes are a body's only solid, never in a compound: a compound's pieces are convex.
    if (body->compound && world.ChildrenNear(*body->compound, object->getWorldTransform(), otherLower, otherUpper,
                                             world.childScratch)) {
        for (int i : world.childScratch)
            add(*body->shaped[static_cast<std::size_t>(i)],
                object->getWorldTransform() * body->compound->getChildTransform(i));
        return true;
    }
    for (std::size_t i = 0; i < body->shaped.size(); ++i) {
        btTransform offset = body->compound ? body->compound->getChildTransform(static_cast<int>(i))
                                            : btTransform::getIdentity();
        if (!add(*body->shaped[i], object->getWorldTransform() * offset)) return false;
    }
    return true;
}

// Exact overlap of two convex pieces: boxes, spheres and capsules directly, other
// shapes by GJK on the shapes' cores, then their margins. Returns 1 overlapping,
// 0 apart, -1 when GJK gives up.
int Overlap(const TriggerPiece& a, const TriggerPiece& b) {
    switch (ConvexOverlap(*a.shape, a.pose, *b.shape, b.pose)) {
        case OverlapResult::Overlapping: return 1;
        case OverlapResult::Apart: return 0;
        case OverlapResult::Unknown: break;
    }
    btGjkEpaSolver2::sResults result;
    btVector3 guess = b.pose.getOrigin() - a.pose.getOrigin();
    if (guess.length2() < btScalar(1e-12)) guess.setValue(1, 0, 0);
    if (btGjkEpaSolver2::Distance(a.shape, a.pose, b.shape, b.pose, guess, result))
        return result.distance < a.shape->getMargin() + b.shape->getMargin() ? 1 : 0;
    return result.status == btGjkEpaSolver2::sResults::Penetrating ? 1 : -1;
}

}  // namespace

Collider* PhysicsWorld::Impl::ColliderAt(const btCollisionObjectWrapper* wrapper) const {
    const auto* tag = static_cast<const PhysicsObjectTag*>(wrapper->getCollisionObject()->getUserPointer());
    if (!tag) return nullptr;
    if (tag->kind != PhysicsObjectTag::Kind::Body) return static_cast<const PhysicsColliderRecord*>(tag)->collider;
    const auto* body = static_cast<const PhysicsBodyRecord*>(tag);
    if (body->shaped.size() == 1) return body->shaped[0]->collider;
    // A compound: the wrapper just below the object's own names the child.
    const btCollisionObjectWrapper* child = wrapper;
    while (child->m_parent && child->m_parent->m_parent) child = child->m_parent;
    if (!child->m_parent) return nullptr;
    int index = child->m_index;
    if (index < 0 || static_cast<std::size_t>(index) >= body->shaped.size()) return nullptr;
    return body->shaped[static_cast<std::size_t>(index)]->collider;
}

Collider* PhysicsWorld::Impl::ColliderAt(const btCollisionObject* object, int childIndex) const {
    const auto* tag = static_cast<const PhysicsObjectTag*>(object->getUserPointer());
    if (!tag) return nullptr;
    if (tag->kind != PhysicsObjectTag::Kind::Body) return static_cast<const PhysicsColliderRecord*>(tag)->collider;
    const auto* body = static_cast<const PhysicsBodyRecord*>(tag);
    if (body->shaped.size() == 1) return body->shaped[0]->collider;
    if (childIndex < 0 || static_cast<std::size_t>(childIndex) >= body->shaped.size()) return nullptr;
    return body->shaped[static_cast<std::size_t>(childIndex)]->collider;
}

TriggerPair* PhysicsWorld::Impl::FindPair(ObjectId a, ObjectId b) {
    const std::uint32_t* index = pairIndex.Find(PairKey(a, b));
    if (!index) return nullptr;
    TriggerPair& p = pairs[*index];
    bool same = (p.a == a && p.b == b) || (p.a == b && p.b == a);
    return same ? &p : nullptr;
}

void PhysicsWorld::Impl::RebuildPairIndex() {
    pairIndex.Clear();
    for (std::uint32_t i = 0; i < pairs.size(); ++i) pairIndex.Set(PairKey(pairs[i].a, pairs[i].b), i);
}

void PhysicsWorld::Impl::NoteContact(const btCollisionObjectWrapper* wrapper0,
                                     const btCollisionObjectWrapper* wrapper1) {
    Collider* a = ColliderAt(wrapper0);
    Collider* b = ColliderAt(wrapper1);
    if (!a || !b || a == b || !a->record || !b->record) return;
    if (!a->record->isTrigger && !b->record->isTrigger) return;
    NoteOverlap(*a, *b);
}

void PhysicsWorld::Impl::NoteOverlap(Collider& a, Collider& b) {
    ObjectId ia = a.Id(), ib = b.Id();
    if (ib.index < ia.index) std::swap(ia, ib);
    if (TriggerPair* p = FindPair(ia, ib)) {
        p->lastStep = stepCount;  // several contact points: one pair
        return;
    }
    TriggerPair p;
    p.a = ia;
    p.b = ib;
    p.lastStep = stepCount;
    p.serial = nextSerial++;
    if (nextSerial == 0) nextSerial = 1;
    pairIndex.Set(PairKey(ia, ib), static_cast<std::uint32_t>(pairs.size()));
    pairs.push_back(p);
    enterScratch.push_back({TriggerPhase::Enter, ia, ib, p.serial});
}

void PhysicsWorld::Impl::FindOverlaps() {
    enterScratch.clear();
    exitScratch.clear();
    // Bounds and broad-phase pairs at the poses this step produced.
    world.updateAabbs();
    world.computeOverlappingPairs();
    OverlapCallback callback(*this);
    btBroadphasePairArray& candidates = world.getPairCache()->getOverlappingPairArray();
    for (int i = 0; i < candidates.size(); ++i) {
        // Triggers, and only they, have no contact response and a trigger group: the
        // proxies tell without a visit to the objects.
        const btBroadphaseProxy* p0 = candidates[i].m_pProxy0;
        const btBroadphaseProxy* p1 = candidates[i].m_pProxy1;
        if (!((p0->m_collisionFilterGroup | p1->m_collisionFilterGroup) & kAllTriggers)) continue;
        auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
        auto* t0 = static_cast<const PhysicsObjectTag*>(o0->getUserPointer());
        auto* t1 = static_cast<const PhysicsObjectTag*>(o1->getUserPointer());
        PhysicsBodyRecord* owner0 = OwnerOf(t0);
        if (owner0 && owner0 == OwnerOf(t1)) continue;  // parts of one body never meet
        // Convex pieces: a plain GJK test per pair of pieces. Meshes: Bullet's contact test.
        pieces0.clear();
        pieces1.clear();
        bool exact = TriggerPiecesOf(*this, o0, p1->m_aabbMin, p1->m_aabbMax, pieces0) &&
                     TriggerPiecesOf(*this, o1, p0->m_aabbMin, p0->m_aabbMax, pieces1);
        for (std::size_t a = 0; exact && a < pieces0.size(); ++a)
            for (std::size_t b = 0; exact && b < pieces1.size(); ++b) {
                if (!pieces0[a].trigger && !pieces1[b].trigger) continue;
                // The pieces of a compound (a curved belt of slats) mostly lie far apart.
                if (!TestAabbAgainstAabb2(pieces0[a].lower, pieces0[a].upper, pieces1[b].lower, pieces1[b].upper))
                    continue;
                int overlap = Overlap(pieces0[a], pieces1[b]);
                if (overlap < 0) exact = false;
                else if (overlap > 0) NoteOverlap(*pieces0[a].collider, *pieces1[b].collider);
            }
        if (!exact) world.contactPairTest(o0, o1, callback);
    }
    bool ended = false;
    for (TriggerPair& p : pairs) {
        if (p.lastStep == stepCount) continue;
        if (p.entered) exitScratch.push_back({TriggerPhase::Exit, p.a, p.b, p.serial});
        p.serial = 0;
        ended = true;
    }
    if (ended) {
        pairs.erase(std::remove_if(pairs.begin(), pairs.end(), [](const TriggerPair& p) { return p.serial == 0; }),
                    pairs.end());
        RebuildPairIndex();
    }
    // The round: exits of colliders that left, exits, enters, then a stay for every pair.
    queue.clear();
    queue.insert(queue.end(), pendingExits.begin(), pendingExits.end());
    pendingExits.clear();
    queue.insert(queue.end(), exitScratch.begin(), exitScratch.end());
    queue.insert(queue.end(), enterScratch.begin(), enterScratch.end());
    for (const TriggerPair& p : pairs) queue.push_back({TriggerPhase::Stay, p.a, p.b, p.serial});
}

void PhysicsWorld::Impl::EndPairsOf(ObjectId collider) {
    bool any = false;
    for (TriggerPair& p : pairs) {
        if (!(p.a == collider) && !(p.b == collider)) continue;
        if (p.entered) (dispatching ? queue : pendingExits).push_back({TriggerPhase::Exit, p.a, p.b, p.serial});
        p.serial = 0;
        any = true;
    }
    if (!any) return;
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(), [](const TriggerPair& p) { return p.serial == 0; }),
                pairs.end());
    RebuildPairIndex();
}

void PhysicsWorld::Impl::FlushExitsOf(ObjectId collider) {
    // The collider is going away for good: its pending exits go out while it still exists.
    std::vector<TriggerEvent> mine;
    auto involved = [&](const TriggerEvent& e) { return e.a == collider || e.b == collider; };
    for (const TriggerEvent& e : pendingExits)
        if (involved(e)) mine.push_back(e);
    if (mine.empty()) return;
    pendingExits.erase(std::remove_if(pendingExits.begin(), pendingExits.end(), involved), pendingExits.end());
    for (const TriggerEvent& e : mine) Deliver(e);
}

void PhysicsWorld::Impl::Dispatch() {
    dispatching = true;
    // Callbacks may append (exits of colliders they switch off): index, not iterators.
    for (std::size_t i = 0; i < queue.size(); ++i) {
        TriggerEvent e = queue[i];
        Deliver(e);
    }
    queue.clear();
    dispatching = false;
}

void PhysicsWorld::Impl::Deliver(const TriggerEvent& e) {
    // Pairs are made of collider ids only, and a live id names the object it was made for.
    auto* a = static_cast<Collider*>(Object::Resolve(e.a));
    auto* b = static_cast<Collider*>(Object::Resolve(e.b));
    if (!a || !b) return;
    if (e.phase != TriggerPhase::Exit) {
        TriggerPair* p = FindPair(e.a, e.b);
        if (!p || p->serial != e.serial) return;  // over before its turn came
        if (a->GetObject().IsDestroying() || b->GetObject().IsDestroying()) return;
        if (e.phase == TriggerPhase::Enter) p->entered = true;
        else if (!p->entered) return;
    }
    SendTo(*a, *b, e.phase);
    SendTo(*b, *a, e.phase);
}

void PhysicsWorld::Impl::SendTo(Collider& self, Collider& other, TriggerPhase phase) {
    GameObject& own = self.GetObject();
    Rigidbody* body = nullptr;
    if (!self.record) body = own.GetComponentInParent<Rigidbody>();
    else if (self.record->body) body = self.record->body->rigidbody;
    else body = static_cast<Rigidbody*>(Object::Resolve(self.record->parentBody));
    GameObject* bodyObject = body && &body->GetObject() != &own ? &body->GetObject() : nullptr;
    SendToObject(own, other, phase);
    if (bodyObject) SendToObject(*bodyObject, other, phase);
}

void PhysicsWorld::Impl::SendToObject(GameObject& object, Collider& other, TriggerPhase phase) {
    if (object.IsDestroying() || !object.ActiveInHierarchy()) return;
    // Ids, not pointers: a callback may add or destroy components. The scratch list is
    // shared by nested deliveries, each using its own tail.
    std::size_t begin = receiverScratch.size();
    for (const auto& c : object.Components()) receiverScratch.push_back(c->Id());
    std::size_t end = receiverScratch.size();
    ObjectId otherId = other.Id();
    for (std::size_t i = begin; i < end; ++i) {
        auto* c = static_cast<Component*>(Object::Resolve(receiverScratch[i]));
        if (!c || !c->Enabled() || !c->GetObject().ActiveInHierarchy() || c->GetObject().IsDestroying()) continue;
        if (!Object::Resolve(otherId)) break;
        switch (phase) {
            case TriggerPhase::Enter: c->OnTriggerEnter(other); break;
            case TriggerPhase::Stay: c->OnTriggerStay(other); break;
            case TriggerPhase::Exit: c->OnTriggerExit(other); break;
        }
        ++stats.events;
    }
    receiverScratch.resize(begin);
}

}  // namespace engine
