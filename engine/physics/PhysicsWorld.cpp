#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <LinearMath/btTransformUtil.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace physics {

int MaskOf(int group) {
    switch (group) {
        case kStaticSolid: return kDynamicSolid | kBodyTrigger | kQuery;
        case kKinematicSolid: return kDynamicSolid | kAllTriggers | kQuery;
        case kDynamicSolid: return kAllSolids | kAllTriggers | kQuery;
        case kStaticTrigger: return kKinematicSolid | kDynamicSolid | kBodyTrigger | kQuery;
        case kBodyTrigger: return kAllSolids | kAllTriggers | kQuery;
        default: return 0;
    }
}

bool WantsSimulation(const Component& component) {
    const GameObject& object = component.GetObject();
    return component.Enabled() && object.ActiveInHierarchy() && !object.IsDestroying();
}

bool StepWorld::MayWake(const btCollisionObject& object) {
    return btRigidBody::upcast(&object) != nullptr || !object.isStaticObject();
}

void StepWorld::addCollisionObject(btCollisionObject* object, int group, int mask) {
    btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
    mayWake.push_back(MayWake(*object) ? 1 : 0);
}

void StepWorld::removeCollisionObject(btCollisionObject* object) {
    if (btRigidBody* body = btRigidBody::upcast(object)) {
        removeRigidBody(body);
        return;
    }
    const int index = object->getWorldArrayIndex();
    btDiscreteDynamicsWorld::removeCollisionObject(object);
    Forget(index);
}

void StepWorld::removeRigidBody(btRigidBody* body) {
    const int index = body->getWorldArrayIndex();
    btDiscreteDynamicsWorld::removeRigidBody(body);
    Forget(index);
}

void StepWorld::Forget(int index) {
    // Bullet searches the array for an object without a valid index; the flags cannot
    // follow that, so they are read afresh at the next update.
    if (index < 0 || static_cast<std::size_t>(index) >= mayWake.size()) {
        mirrorLost = true;
        return;
    }
    mayWake[static_cast<std::size_t>(index)] = mayWake.back();
    mayWake.pop_back();
}

void StepWorld::updateAabbs() {
    const int count = m_collisionObjects.size();
    if (mirrorLost || mayWake.size() != static_cast<std::size_t>(count)) {
        mayWake.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) mayWake[static_cast<std::size_t>(i)] = MayWake(*m_collisionObjects[i]) ? 1 : 0;
        mirrorLost = false;
    }
    if (m_forceUpdateAllAabbs) {
        btDiscreteDynamicsWorld::updateAabbs();
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (!mayWake[static_cast<std::size_t>(i)]) continue;
        btCollisionObject* object = m_collisionObjects[i];
        if (object->isActive()) updateSingleAabb(object);
    }
}

std::string Describe(const Component& component) {
    std::string_view type = component.TypeName();
    return std::string(type.empty() ? std::string_view("physics component") : type) + " on '" +
           component.GetObject().Name() + "'";
}

}  // namespace physics

using namespace physics;

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Triggers never get contact manifolds from the solver's pass: the world finds
// their overlaps itself after the step, at the poses the step produced.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!a->hasContactResponse() || !b->hasContactResponse()) return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// Drag as "divide the velocity by (1 + drag * step) each step", in Bullet's
// damping terms (velocity *= (1 - damping) ^ step).
btScalar DampingFor(float drag, btScalar step) {
    if (!(drag > 0.0f)) return 0;
    double perStep = 1.0 / (1.0 + static_cast<double>(drag) * step);
    double damping = 1.0 - std::pow(perStep, 1.0 / step);
    return static_cast<btScalar>(std::clamp(damping, 0.0, 1.0));
}

int FreezeBits(const Rigidbody& rb) {
    return (rb.freezePositionX ? 1 : 0) | (rb.freezePositionY ? 2 : 0) | (rb.freezePositionZ ? 4 : 0) |
           (rb.freezeRotationX ? 8 : 0) | (rb.freezeRotationY ? 16 : 0) | (rb.freezeRotationZ ? 32 : 0);
}

bool SamePose(const btTransform& a, const btTransform& b) {
    return a.getOrigin() == b.getOrigin() && a.getBasis()[0] == b.getBasis()[0] && a.getBasis()[1] == b.getBasis()[1] &&
           a.getBasis()[2] == b.getBasis()[2];
}

// The middle of a body's solids in its object's frame, each weighted by the volume of
// its bounds: where a body of even density has its centre of mass.
btVector3 MiddleOf(const std::vector<PhysicsColliderRecord*>& solids) {
    btVector3 sum(0, 0, 0);
    btScalar total = 0;
    for (const PhysicsColliderRecord* c : solids) {
        btVector3 lower, upper;
        c->shape->getAabb(btTransform::getIdentity(), lower, upper);
        const btVector3 extent = upper - lower;
        const btScalar volume = extent.x() * extent.y() * extent.z();
        const btVector3 middle = c->offset((lower + upper) * btScalar(0.5));
        if (solids.size() == 1) return middle;  // exactly: the lone shape then sits at the body's frame
        sum += middle * volume;
        total += volume;
    }
    return total > 0 ? sum / total : btVector3(0, 0, 0);
}

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Records of colliders and bodies that left are kept and reused: objects switched on
// and off (bills, zones) would otherwise allocate one each time.
template <class Record>
std::unique_ptr<Record> TakeSpare(std::vector<std::unique_ptr<Record>>& spare) {
    if (spare.empty()) return std::make_unique<Record>();
    std::unique_ptr<Record> record = std::move(spare.back());
    spare.pop_back();
    return record;
}
template <class Record>
void KeepSpare(std::vector<std::unique_ptr<Record>>& live, std::vector<std::unique_ptr<Record>>& spare) {
    std::unique_ptr<Record> record = std::move(live.back());
    live.pop_back();
    record->Recycle();  // out of the world by now
    spare.push_back(std::move(record));
}

template <class T>
T* ResolveAs(ObjectId id) {
    return dynamic_cast<T*>(Object::Resolve(id));
}

}  // namespace

// ---------------------------------------------------------------------------
// Records kept for reuse

void PhysicsBodyRecord::Recycle() {
    // Keeps the Bullet body's memory (CreateBody makes it afresh in place) and the lists'.
    std::unique_ptr<btRigidBody> keptBody = std::move(body);
    std::vector<PhysicsColliderRecord*> keptSolids = std::move(solids), keptTriggers = std::move(triggers),
                                        keptShaped = std::move(shaped);
    std::vector<Rider> keptRiders = std::move(riders);
    *this = PhysicsBodyRecord{};
    body = std::move(keptBody);
    if (body) body->setCollisionShape(nullptr);  // its compound goes now
    solids = std::move(keptSolids);
    triggers = std::move(keptTriggers);
    shaped = std::move(keptShaped);
    riders = std::move(keptRiders);
    solids.clear();
    triggers.clear();
    shaped.clear();
    riders.clear();
}

void PhysicsColliderRecord::Recycle() {
    std::unique_ptr<btCollisionObject> keptObject = std::move(object);
    std::vector<btScalar> keptVertices = std::move(meshVertices);
    std::vector<int> keptIndices = std::move(meshIndices);
    *this = PhysicsColliderRecord{};
    if (keptObject) {
        // A fresh Bullet object in the same memory, pointing at no shape (its shape goes now).
        keptObject->~btCollisionObject();
        ::new (static_cast<void*>(keptObject.get())) btCollisionObject();
    }
    object = std::move(keptObject);
    meshVertices = std::move(keptVertices);
    meshIndices = std::move(keptIndices);
    meshVertices.clear();
    meshIndices.clear();
}

// ---------------------------------------------------------------------------
// Set-up and teardown

PhysicsWorld::Impl::Impl(PhysicsWorld& owner) : owner(owner) {
    dispatcher.setNearCallback(NearCallback);
    // Boxes on triangle meshes (curved belts) need face contacts from separating-axis
    // clipping; one GJK point per triangle lets a sliding box rock and sink.
    world.getDispatchInfo().m_enableSatConvex = true;
    world.setGravity(gravity);
    // Only active objects get new bounds each step; the world updates moved
    // static ones itself.
    world.setForceUpdateAllAabbs(false);
    world.setInternalTickCallback(&Impl::PreTick, this, true);
    queryObject.setCollisionShape(&querySphere);
    receiverScratch.reserve(256);  // nested trigger deliveries share it
    queryObject.forceActivationState(DISABLE_DEACTIVATION);
}

PhysicsWorld::Impl::~Impl() {
    // Components outlive their records (they leave at OnDestroy); should any be left,
    // they must not reach back into a world that is gone.
    for (auto& r : colliders) {
        if (r->inWorld) world.removeCollisionObject(r->object.get());
        r->collider->record = nullptr;
        r->collider->world = nullptr;
    }
    for (auto& b : bodies) {
        if (b->inWorld) world.removeRigidBody(b->body.get());
        b->rigidbody->record = nullptr;
        b->rigidbody->world = nullptr;
    }
    colliders.clear();
    bodies.clear();
}

PhysicsWorld::PhysicsWorld(Scene& scene) : SceneSystem(scene), impl(std::make_unique<Impl>(*this)) {}

PhysicsWorld::~PhysicsWorld() = default;

glm::vec3 PhysicsWorld::Gravity() const { return ToGlm(impl->gravity); }

void PhysicsWorld::SetGravity(const glm::vec3& gravity) {
    if (!Finite(gravity)) {
        impl->lastError = "PhysicsWorld: gravity must be a finite vector; kept the old value";
        std::fprintf(stderr, "sushiya: physics: %s\n", impl->lastError.c_str());
        return;
    }
    impl->gravity = ToBullet(gravity);
    impl->world.setGravity(impl->gravity);
    for (auto& b : impl->bodies)
        if (b->builtGravity && !b->builtKinematic) b->body->setGravity(impl->gravity);
}

const PhysicsStepStats& PhysicsWorld::LastStepStats() const { return impl->stats; }
std::uint64_t PhysicsWorld::StepCount() const { return impl->stepCount; }
const std::string& PhysicsWorld::LastError() const { return impl->lastError; }

void PhysicsWorld::Impl::Report(const Component& component, const std::string& problem) {
    lastError = Describe(component) + ": " + problem;
    std::fprintf(stderr, "sushiya: physics: %s\n", lastError.c_str());
}

// ---------------------------------------------------------------------------
// Notifications from the components

void PhysicsWorld::OnColliderChanged(Collider& collider) { impl->dirtyColliders.push_back(collider.Id()); }

void PhysicsWorld::OnColliderLeaving(Collider& collider) {
    impl->EndPairsOf(collider.Id());
    impl->dirtyColliders.push_back(collider.Id());
}

void PhysicsWorld::OnColliderDestroyed(Collider& collider) {
    impl->EndPairsOf(collider.Id());
    impl->FlushExitsOf(collider.Id());
    if (collider.record) impl->RemoveCollider(*collider.record);
}

void PhysicsWorld::ForgetCollider(Collider& collider) {
    // Destroyed without OnDestroy: no callbacks now, just forget it.
    ObjectId id = collider.Id();
    auto involved = [id](const auto& e) { return e.a == id || e.b == id; };
    auto& pairs = impl->pairs;
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(), involved), pairs.end());
    impl->RebuildPairIndex();
    auto& pending = impl->pendingExits;
    pending.erase(std::remove_if(pending.begin(), pending.end(), involved), pending.end());
    if (collider.record) impl->RemoveCollider(*collider.record);
}

void PhysicsWorld::OnBodyChanged(Rigidbody& body) { impl->dirtyBodies.push_back(body.Id()); }

void PhysicsWorld::OnBodyDestroyed(Rigidbody& body) {
    if (body.record) impl->DestroyBody(*body.record);
}

void PhysicsWorld::PullPlacement(PhysicsBodyRecord& record) { impl->PullPlacement(record); }

void PhysicsWorld::PlaceBody(PhysicsBodyRecord& record, const glm::vec3* position, const glm::quat* rotation) {
    impl->PullPlacement(record);
    btTransform pose = record.ObjectPose();
    if (position) pose.setOrigin(ToBullet(*position));
    if (rotation) pose.setRotation(ToBullet(glm::normalize(*rotation)));
    record.SetObjectPose(pose);
    Transform& t = record.rigidbody->GetTransform();
    if (position) t.SetPosition(*position);
    if (rotation) t.SetRotation(*rotation);
    record.lastPosition = t.Position();
    record.lastRotation = t.Rotation();
    record.poseSeen = t.ChangeCount();
    record.writtenPose = pose;
    if (record.settled) impl->Unsettle(record);
    if (!record.builtKinematic) record.body->activate(true);
    if (record.inWorld) impl->world.updateSingleAabb(record.body.get());
    impl->FollowBody(record);
}

void PhysicsWorld::Unsettle(PhysicsBodyRecord& record) { impl->Unsettle(record); }

// ---------------------------------------------------------------------------
// Structure: which colliders and bodies are in the world, with which shapes

btTransform PhysicsWorld::Impl::ObjectPose(const Transform& transform) const {
    return btTransform(ToBullet(transform.Rotation()), ToBullet(transform.Position()));
}

void PhysicsWorld::Impl::PollChanges() {
    movedColliders.clear();
    const std::size_t count = colliders.size();
    for (std::size_t i = 0; i < count; ++i) {
        PhysicsColliderRecord& r = *colliders[i];
        Collider& c = *r.collider;
        GameObject& object = *r.gameObject;
        if (object.IsDestroying()) {
            // Leaves now rather than at the end of the frame: the others get their exit this step.
            EndPairsOf(r.id);
            dirtyColliders.push_back(r.id);
            ++supportEpoch;  // it may hold a pile up
            continue;
        }
        if (c.isTrigger != r.isTrigger) {
            dirtyColliders.push_back(r.id);
            continue;
        }
        // The placement, parent included, is looked at only when the Transform says it
        // changed: the count was taken at a read of the scale, after which any change
        // (a new parent too) counts.
        Transform& t = object.GetTransform();
        bool rescaled = false;
        if (t.ChangeCount() != r.scaleSeen) {
            if (t.Parent() != r.parent) {
                dirtyColliders.push_back(r.id);
                continue;
            }
            rescaled = t.LossyScale() != r.builtScale;
            r.scaleSeen = t.ChangeCount();
        }
        if (c.Shape() != r.builtShape || c.center != r.builtCenter || c.friction != r.builtFriction)
            RebuildColliderShape(r);
        else if (rescaled && !RescaleShape(r, t.LossyScale()))
            RebuildColliderShape(r);
        // The sync looks only at colliders whose Transform changed since they were placed.
        // Nothing until then changes a Transform, so the rest are skipped as they would be.
        if (!r.onBodyObject && t.ChangeCount() != r.poseSeen) {
            r.moveNoted = true;
            movedColliders.push_back(&r);
        }
    }
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        PhysicsBodyRecord& b = *bodies[i];
        if (b.gameObject->IsDestroying()) {
            dirtyBodies.push_back(b.id);
            ++supportEpoch;
            continue;
        }
        if (BodyValuesChanged(b)) MarkShapeDirty(b);
    }
}

bool PhysicsWorld::Impl::BodyValuesChanged(const PhysicsBodyRecord& b) const {
    const Rigidbody& rb = *b.rigidbody;
    bool kinematic = rb.isKinematic || b.settled;
    return kinematic != b.builtKinematic || rb.mass != b.builtMass || rb.useGravity != b.builtGravity ||
           rb.drag != b.builtDrag || rb.angularDrag != b.builtAngularDrag || FreezeBits(rb) != b.builtFreeze ||
           rb.settleOnLanding != b.builtSettleOnLanding ||
           (rb.friction >= 0.0f ? rb.friction != b.builtFriction : false);
}

void PhysicsWorld::Impl::ProcessDirty() {
    // Bodies first, so that colliders find the body they belong to.
    for (std::size_t i = 0; i < dirtyBodies.size(); ++i) {
        auto* rb = ResolveAs<Rigidbody>(dirtyBodies[i]);
        if (!rb) continue;
        bool want = WantsSimulation(*rb);
        if (want && !rb->record) {
            CreateBody(*rb);
        } else if (!want && rb->record) {
            DestroyBody(*rb->record);
        }
    }
    dirtyBodies.clear();
    for (std::size_t i = 0; i < dirtyColliders.size(); ++i) {
        auto* c = ResolveAs<Collider>(dirtyColliders[i]);
        if (!c) continue;
        bool want = WantsSimulation(*c);
        PhysicsBodyRecord* owner = want ? FindOwner(*c) : nullptr;
        if (PhysicsColliderRecord* r = c->record) {
            if (want && r->body == owner && r->isTrigger == c->isTrigger && r->parent == c->GetTransform().Parent())
                continue;
            RemoveCollider(*r);
        }
        if (want) CreateCollider(*c, owner);
    }
    dirtyColliders.clear();
    RebuildDirtyBodies();
}

void PhysicsWorld::Impl::RebuildDirtyBodies() {
    // Rebuilding a body marks no other, so one pass leaves none marked.
    if (!rebuildPending) return;
    rebuildPending = false;
    for (std::size_t i = 0; i < bodies.size(); ++i)
        if (bodies[i]->shapeDirty) RebuildBody(*bodies[i]);
}

void PhysicsWorld::Impl::CreateBody(Rigidbody& rb) {
    std::unique_ptr<PhysicsBodyRecord> owned = TakeSpare(spareBodies);
    PhysicsBodyRecord& r = *owned;
    r.rigidbody = &rb;
    r.gameObject = &rb.GetObject();
    r.id = rb.Id();
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &emptyShape, btVector3(0, 0, 0));
    info.m_restitution = 0;
    if (r.body) {
        // A kept record's Bullet body, out of the world: made afresh where it is.
        r.body->~btRigidBody();
        ::new (static_cast<void*>(r.body.get())) btRigidBody(info);
    } else {
        r.body = std::make_unique<btRigidBody>(info);
    }
    r.body->setUserPointer(static_cast<PhysicsObjectTag*>(&r));
    Transform& t = rb.GetTransform();
    btTransform pose = ObjectPose(t);
    r.body->setWorldTransform(pose);
    r.body->setInterpolationWorldTransform(pose);
    r.writtenPose = pose;
    r.lastPosition = t.Position();
    r.lastRotation = t.Rotation();
    r.poseSeen = t.ChangeCount();
    r.body->setLinearVelocity(ToBullet(rb.velocity));
    r.body->setAngularVelocity(ToBullet(rb.angularVelocity));
    MarkShapeDirty(r);
    r.slot = bodies.size();
    rb.record = &r;
    bodies.push_back(std::move(owned));
    MarkCollidersBelow(rb);
}

void PhysicsWorld::Impl::MarkCollidersBelow(Rigidbody& rb) {
    std::vector<Collider*>& found = collidersBelow;
    found.clear();
    rb.GetObject().GetComponentsInChildren(found);
    for (Collider* c : found) dirtyColliders.push_back(c->Id());
}

void PhysicsWorld::Impl::DestroyBody(PhysicsBodyRecord& r) {
    ++supportEpoch;
    Rigidbody& rb = *r.rigidbody;
    // Keep what it was doing, should it come back.
    rb.velocity = ToGlm(r.body->getLinearVelocity());
    rb.angularVelocity = ToGlm(r.body->getAngularVelocity());
    if (r.inWorld) world.removeRigidBody(r.body.get());
    r.inWorld = false;
    r.body->setCollisionShape(&emptyShape);
    // Its colliders find their new place at the next sync (static, or another body).
    destroyingBody = true;
    std::vector<PhysicsColliderRecord*>& attached = detachScratch;
    attached.assign(r.solids.begin(), r.solids.end());
    attached.insert(attached.end(), r.triggers.begin(), r.triggers.end());
    for (PhysicsColliderRecord* c : attached) {
        dirtyColliders.push_back(c->id);
        RemoveCollider(*c);
    }
    destroyingBody = false;
    drivenBodies.erase(std::remove(drivenBodies.begin(), drivenBodies.end(), &r), drivenBodies.end());
    rb.record = nullptr;
    std::size_t slot = r.slot;
    std::swap(bodies[slot], bodies.back());
    bodies[slot]->slot = slot;
    KeepSpare(bodies, spareBodies);
}

PhysicsBodyRecord* PhysicsWorld::Impl::FindOwner(Collider& collider) {
    for (Transform* t = &collider.GetTransform(); t; t = t->Parent())
        if (auto* rb = t->GetObject().GetComponent<Rigidbody>(); rb && rb->record) return rb->record;
    return nullptr;
}

void PhysicsWorld::Impl::CreateCollider(Collider& c, PhysicsBodyRecord* owner) {
    // A static collider or a trigger has a Bullet object of its own: a kept record that
    // still holds one (most do not: a body's solids have none) saves making another.
    if (!owner || c.isTrigger) {
        auto withObject = std::find_if(spareColliders.rbegin(), spareColliders.rend(),
                                       [](const auto& spare) { return spare->object != nullptr; });
        if (withObject != spareColliders.rend()) std::iter_swap(withObject, spareColliders.rbegin());
    }
    std::unique_ptr<PhysicsColliderRecord> owned = TakeSpare(spareColliders);
    PhysicsColliderRecord& r = *owned;
    r.collider = &c;
    r.gameObject = &c.GetObject();
    r.id = c.Id();
    r.body = owner;
    r.isTrigger = c.isTrigger;
    r.kind = c.isTrigger ? PhysicsObjectTag::Kind::Trigger : PhysicsObjectTag::Kind::StaticSolid;
    r.parent = c.GetTransform().Parent();
    if (!owner)
        if (Rigidbody* idle = c.GetObject().GetComponentInParent<Rigidbody>()) r.parentBody = idle->Id();
    r.slot = colliders.size();
    c.record = &r;
    colliders.push_back(std::move(owned));
    BuildShape(r);
    ComputeOffset(r);
    if (owner) {
        (r.isTrigger ? owner->triggers : owner->solids).push_back(&r);
        if (!r.isTrigger) MarkShapeDirty(*owner);
    }
    if (!owner || r.isTrigger) AddColliderObject(r);
}

void PhysicsWorld::Impl::ComputeOffset(PhysicsColliderRecord& r) {
    Collider& c = *r.collider;
    Transform& t = c.GetTransform();
    btTransform center(btQuaternion::getIdentity(), ToBullet(c.center * r.builtScale));
    if (c.center == glm::vec3(0.0f)) center.setIdentity();
    if (!r.body) {
        r.lastPosition = t.Position();
        r.lastRotation = t.Rotation();
        r.poseSeen = t.ChangeCount();
        r.offset = center;
        return;
    }
    Transform& bodyTransform = r.body->rigidbody->GetTransform();
    r.onBodyObject = &bodyTransform == &t;
    if (r.onBodyObject) {
        r.offset = center;
        return;
    }
    glm::quat bodyRotation = bodyTransform.Rotation();
    glm::quat inverse = glm::inverse(bodyRotation);
    r.lastPosition = inverse * (t.Position() - bodyTransform.Position());
    r.lastRotation = glm::normalize(inverse * t.Rotation());
    r.poseSeen = t.ChangeCount();
    r.offset = btTransform(ToBullet(r.lastRotation), ToBullet(r.lastPosition)) * center;
}

void PhysicsWorld::Impl::AddColliderObject(PhysicsColliderRecord& r) {
    if (!r.shape) return;
    if (!r.object) r.object = std::make_unique<btCollisionObject>();
    r.object->setUserPointer(static_cast<PhysicsObjectTag*>(&r));
    btCollisionObject& o = *r.object;
    o.setCollisionShape(r.shape.get());
    o.setFriction(r.collider->friction);
    o.setRestitution(0);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    int group = kStaticSolid;
    if (r.isTrigger) {
        flags = btCollisionObject::CF_NO_CONTACT_RESPONSE |
                (r.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT);
        group = r.body ? kBodyTrigger : kStaticTrigger;
    }
    o.setCollisionFlags(flags);
    btTransform pose = r.body ? r.body->ObjectPose() * r.offset
                              : ObjectPose(r.collider->GetTransform()) * r.offset;
    o.setWorldTransform(pose);
    o.setInterpolationWorldTransform(pose);
    world.addCollisionObject(&o, group, MaskOf(group));
    // A body's triggers stay active, so that Bullet refreshes their bounds as the body
    // moves. Static solids and static triggers rest: the world refreshes their bounds
    // when code moves or rescales them, and trigger overlaps come from the broad phase's
    // pairs (FindOverlaps), which do not depend on activation. Resting, they also leave
    // the broad phase's moving set, which every step tests against itself.
    o.forceActivationState(r.isTrigger && r.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    r.inWorld = true;
}

void PhysicsWorld::Impl::RemoveColliderObject(PhysicsColliderRecord& r) {
    ++supportEpoch;
    if (r.inWorld && r.object) world.removeCollisionObject(r.object.get());
    r.inWorld = false;
}

void PhysicsWorld::Impl::RemoveCollider(PhysicsColliderRecord& r) {
    RemoveColliderObject(r);
    if (r.shape && r.builtShape.kind == ColliderShape::Kind::Mesh) --meshColliders;
    if (PhysicsBodyRecord* b = r.body) {
        auto& list = r.isTrigger ? b->triggers : b->solids;
        list.erase(std::remove(list.begin(), list.end(), &r), list.end());
        // The body's shape may point at this collider's: rebuild before it goes. A body
        // that is going too (a whole object destroyed) just leaves the world.
        if (!r.isTrigger && !destroyingBody) {
            if (b->rigidbody->GetObject().IsDestroying()) {
                if (b->inWorld) world.removeRigidBody(b->body.get());
                b->inWorld = false;
                b->body->setCollisionShape(&emptyShape);
                b->compound.reset();
                b->shaped.clear();
                MarkShapeDirty(*b);
            } else {
                RebuildBody(*b);
            }
        }
    }
    r.collider->record = nullptr;
    std::size_t slot = r.slot;
    std::swap(colliders[slot], colliders.back());
    colliders[slot]->slot = slot;
    KeepSpare(colliders, spareColliders);
}

void PhysicsWorld::Impl::RebuildColliderShape(PhysicsColliderRecord& r) {
    if (r.body && !r.isTrigger) {
        BuildShape(r);
        ComputeOffset(r);
        RebuildBody(*r.body);
        return;
    }
    RemoveColliderObject(r);
    BuildShape(r);
    ComputeOffset(r);
    AddColliderObject(r);
}

bool PhysicsWorld::Impl::BuildShape(PhysicsColliderRecord& r) {
    Collider& c = *r.collider;
    ColliderShape s = c.Shape();
    glm::vec3 scale = c.GetTransform().LossyScale();
    r.scaleSeen = c.GetTransform().ChangeCount();
    if (r.shape && r.builtShape.kind == ColliderShape::Kind::Mesh) --meshColliders;
    r.builtShape = s;
    r.builtCenter = c.center;
    r.builtScale = scale;
    r.builtFriction = c.friction;
    r.shape.reset();
    r.meshArrays.reset();
    glm::vec3 absolute = glm::abs(scale);
    auto fail = [&](const std::string& problem) {
        Report(c, problem + "; the collider is left out until this is fixed");
        return false;
    };
    if (!Finite(scale)) return fail("its object's world scale is not a finite number");
    // An object shrunk to nothing (a zone tweened away) has no extent: left out, silently,
    // until it grows again. That is a state of play, not a content error.
    if (absolute.x <= 0.0f || absolute.y <= 0.0f || absolute.z <= 0.0f) return false;
    if (!Finite(c.center)) return fail("center must be a finite point");
    switch (s.kind) {
        case ColliderShape::Kind::Box: {
            if (!Finite(s.size) || !(s.size.x > 0.0f && s.size.y > 0.0f && s.size.z > 0.0f))
                return fail("size must be positive on every axis, got (" + std::to_string(s.size.x) + ", " +
                            std::to_string(s.size.y) + ", " + std::to_string(s.size.z) + ")");
            glm::vec3 half = 0.5f * s.size * absolute;
            auto box = std::make_unique<btBoxShape>(ToBullet(half));
            // Bullet rounds box edges by its margin; keep it well inside thin boxes (bills).
            float smallest = std::min({half.x, half.y, half.z});
            box->setMargin(std::min(0.04f, 0.2f * smallest));
            // Box against box, sphere or capsule has its own exact contact; the features
            // (a hull computed at some cost) serve only face contacts on triangle meshes.
            if (meshColliders > 0) box->initializePolyhedralFeatures();
            r.shape = std::move(box);
            break;
        }
        case ColliderShape::Kind::Sphere: {
            if (!(s.radius > 0.0f) || !std::isfinite(s.radius))
                return fail("radius must be positive, got " + std::to_string(s.radius));
            r.shape = std::make_unique<btSphereShape>(s.radius * std::max({absolute.x, absolute.y, absolute.z}));
            break;
        }
        case ColliderShape::Kind::Capsule: {
            if (!(s.radius > 0.0f) || !std::isfinite(s.radius))
                return fail("radius must be positive, got " + std::to_string(s.radius));
            if (!(s.height >= 0.0f) || !std::isfinite(s.height))
                return fail("height must not be negative, got " + std::to_string(s.height));
            if (s.axis < 0 || s.axis > 2) return fail("direction must be 0 (X), 1 (Y) or 2 (Z), got " + std::to_string(s.axis));
            float along = absolute[s.axis];
            float across = std::max(absolute[(s.axis + 1) % 3], absolute[(s.axis + 2) % 3]);
            float radius = s.radius * across;
            float cylinder = std::max(0.0f, s.height * along - 2.0f * radius);
            if (s.axis == 0) r.shape = std::make_unique<btCapsuleShapeX>(radius, cylinder);
            else if (s.axis == 1) r.shape = std::make_unique<btCapsuleShape>(radius, cylinder);
            else r.shape = std::make_unique<btCapsuleShapeZ>(radius, cylinder);
            break;
        }
        case ColliderShape::Kind::Mesh: {
            auto* mesh = dynamic_cast<MeshCollider*>(&c);
            if (!mesh) return fail("a mesh shape needs a MeshCollider");
            std::string problem = MeshCollider::Validate(mesh->Vertices(), mesh->Indices());
            if (!problem.empty()) return fail(problem);
            r.meshVertices.clear();
            r.meshVertices.reserve(mesh->Vertices().size() * 3);
            for (const glm::vec3& v : mesh->Vertices()) {
                glm::vec3 scaled = v * scale;
                r.meshVertices.insert(r.meshVertices.end(), {scaled.x, scaled.y, scaled.z});
            }
            r.meshIndices.assign(mesh->Indices().begin(), mesh->Indices().end());
            r.meshArrays = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(r.meshIndices.size() / 3), r.meshIndices.data(), static_cast<int>(3 * sizeof(int)),
                static_cast<int>(mesh->Vertices().size()), r.meshVertices.data(), static_cast<int>(3 * sizeof(btScalar)));
            r.shape = std::make_unique<btBvhTriangleMeshShape>(r.meshArrays.get(), true, true);
            if (++meshColliders == 1)
                for (auto& other : colliders)
                    if (other->shape && other->builtShape.kind == ColliderShape::Kind::Box)
                        static_cast<btBoxShape*>(other->shape.get())->initializePolyhedralFeatures();
            break;
        }
    }
    return true;
}

// A box or a sphere whose object was only scaled (a zone or a plate tweened in) keeps
// its Bullet shape with new extents: building a shape anew allocates. False when the
// collider needs a full rebuild.
bool PhysicsWorld::Impl::RescaleShape(PhysicsColliderRecord& r, const glm::vec3& scale) {
    if (!r.shape || !Finite(scale)) return false;
    const glm::vec3 absolute = glm::abs(scale);
    if (absolute.x <= 0.0f || absolute.y <= 0.0f || absolute.z <= 0.0f) return false;
    switch (r.builtShape.kind) {
        case ColliderShape::Kind::Box: {
            auto* box = static_cast<btBoxShape*>(r.shape.get());
            const glm::vec3 half = 0.5f * r.builtShape.size * absolute;
            const float margin = std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z}));
            box->setMargin(margin);
            box->setImplicitShapeDimensions(ToBullet(half) - btVector3(margin, margin, margin));
            if (box->getConvexPolyhedron()) box->initializePolyhedralFeatures();
            break;
        }
        case ColliderShape::Kind::Sphere:
            static_cast<btSphereShape*>(r.shape.get())
                ->setUnscaledRadius(r.builtShape.radius * std::max({absolute.x, absolute.y, absolute.z}));
            break;
        default: return false;
    }
    r.builtScale = scale;
    ComputeOffset(r);
    if (r.body && !r.isTrigger) {
        RebuildBody(*r.body);
        return true;
    }
    if (r.inWorld && r.object) {
        const btTransform pose = r.body ? r.body->ObjectPose() * r.offset
                                        : ObjectPose(r.collider->GetTransform()) * r.offset;
        r.object->setWorldTransform(pose);
        r.object->setInterpolationWorldTransform(pose);
        world.updateSingleAabb(r.object.get());
    }
    return true;
}

void PhysicsWorld::Impl::RebuildBody(PhysicsBodyRecord& b) {
    b.shapeDirty = false;
    const btTransform objectPose = b.ObjectPose();
    if (b.inWorld) world.removeRigidBody(b.body.get());
    b.inWorld = false;
    b.body->setCollisionShape(&emptyShape);
    b.compound.reset();
    b.shaped.clear();

    Rigidbody& rb = *b.rigidbody;
    bool kinematic = rb.isKinematic || b.settled;
    for (PhysicsColliderRecord* c : b.solids) {
        if (!c->shape) continue;
        if (c->builtShape.kind == ColliderShape::Kind::Mesh) {
            if (!kinematic) {
                Report(*c->collider, "a mesh cannot be part of a dynamic Rigidbody (make the body kinematic); left out");
                continue;
            }
            if (b.solids.size() > 1) {
                Report(*c->collider, "a mesh must be the only solid collider of its Rigidbody; left out");
                continue;
            }
        }
        b.shaped.push_back(c);
    }
    const btVector3 centre = kinematic ? btVector3(0, 0, 0) : MiddleOf(b.shaped);
    if (centre != b.centre) {
        b.centre = centre;
        b.SetObjectPose(objectPose);
    }
    const btTransform toBody(btQuaternion::getIdentity(), -centre);
    btCollisionShape* shape = &emptyShape;
    if (b.shaped.size() == 1 && SamePose(toBody * b.shaped[0]->offset, btTransform::getIdentity())) {
        shape = b.shaped[0]->shape.get();
    } else if (!b.shaped.empty()) {
        b.compound = std::make_unique<btCompoundShape>(b.shaped.size() > 8, static_cast<int>(b.shaped.size()));
        for (PhysicsColliderRecord* c : b.shaped) b.compound->addChildShape(toBody * c->offset, c->shape.get());
        shape = b.compound.get();
    }
    b.body->setCollisionShape(shape);
    ConfigureBody(b);
    int group = b.builtKinematic ? kKinematicSolid : kDynamicSolid;
    world.addRigidBody(b.body.get(), group, MaskOf(group));
    b.inWorld = true;
    // Adding resets gravity to the world's; the body's own setting wins.
    b.body->setGravity(b.builtGravity && !b.builtKinematic ? gravity : btVector3(0, 0, 0));
    if (b.settled) {
        b.body->forceActivationState(ISLAND_SLEEPING);
    } else if (b.builtKinematic) {
        b.body->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        b.body->forceActivationState(ACTIVE_TAG);
        b.body->activate(true);
    }
    FollowBody(b);
}

void PhysicsWorld::Impl::ConfigureBody(PhysicsBodyRecord& b) {
    Rigidbody& rb = *b.rigidbody;
    btRigidBody& body = *b.body;
    bool kinematic = rb.isKinematic || b.settled;
    b.builtKinematic = kinematic;
    b.builtMass = rb.mass;
    b.builtGravity = rb.useGravity;
    b.builtDrag = rb.drag;
    b.builtAngularDrag = rb.angularDrag;
    b.builtFreeze = FreezeBits(rb);
    if (b.builtSettleOnLanding != rb.settleOnLanding) ++supportEpoch;
    b.builtSettleOnLanding = rb.settleOnLanding;

    int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(flags);
    float mass = rb.mass;
    if (!(mass > 0.0f) || !std::isfinite(mass)) {
        if (!kinematic) Report(rb, "mass must be positive, got " + std::to_string(mass) + "; using 1");
        mass = 1.0f;
    }
    if (kinematic) {
        body.setMassProps(0, btVector3(0, 0, 0));
    } else {
        btVector3 inertia(0, 0, 0);
        btCollisionShape* shape = body.getCollisionShape();
        if (shape != &emptyShape) shape->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
    }
    body.updateInertiaTensor();
    int bodyFlags = body.getFlags();
    if (rb.useGravity && !kinematic) bodyFlags &= ~BT_DISABLE_WORLD_GRAVITY;
    else bodyFlags |= BT_DISABLE_WORLD_GRAVITY;
    body.setFlags(bodyFlags);
    body.setDamping(DampingFor(rb.drag, stepSeconds), DampingFor(rb.angularDrag, stepSeconds));
    float friction = rb.friction;
    if (friction < 0.0f) friction = b.shaped.empty() ? 0.6f : b.shaped[0]->collider->friction;
    b.builtFriction = rb.friction >= 0.0f ? rb.friction : friction;
    body.setFriction(friction);
    body.setRestitution(0);
    body.setLinearFactor(btVector3(rb.freezePositionX ? 0 : 1, rb.freezePositionY ? 0 : 1, rb.freezePositionZ ? 0 : 1));
    body.setAngularFactor(btVector3(rb.freezeRotationX ? 0 : 1, rb.freezeRotationY ? 0 : 1, rb.freezeRotationZ ? 0 : 1));
    if (kinematic) {
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
    }
    // Settling bodies are swept by the world itself (SweepLandings); Bullet's own
    // continuous collision would stop them a swept-sphere radius short.
    body.setCcdMotionThreshold(0);
    body.setCcdSweptSphereRadius(0);
}

// ---------------------------------------------------------------------------
// The step

void PhysicsWorld::FixedStep(double fixedDeltaTime) {
    Impl& w = *impl;
    auto start = Clock::now();
    btScalar dt = static_cast<btScalar>(fixedDeltaTime);
    if (dt != w.stepSeconds) {
        w.stepSeconds = dt;
        for (auto& b : w.bodies) w.MarkShapeDirty(*b);  // drag depends on the step
    }
    w.PollChanges();
    w.ProcessDirty();
    w.SyncPoses(dt);
    auto synced = Clock::now();
    // Variable-step mode with the fixed time: exactly one substep, no interpolation.
    w.world.stepSimulation(dt, 0);
    ++w.stepCount;
    auto simulated = Clock::now();
    w.AfterStep();
    auto after = Clock::now();
    w.FindOverlaps();
    auto found = Clock::now();
    w.stats.events = 0;
    w.Dispatch();
    auto done = Clock::now();
    w.stats.syncMilliseconds = Milliseconds(start, synced);
    w.stats.simulateMilliseconds = Milliseconds(synced, simulated);
    w.stats.afterMilliseconds = Milliseconds(simulated, after);
    w.stats.triggerMilliseconds = Milliseconds(after, found);
    w.stats.dispatchMilliseconds = Milliseconds(found, done);
    w.stats.bodies = static_cast<int>(w.bodies.size());
    w.stats.colliders = static_cast<int>(w.colliders.size());
    w.stats.triggerPairs = static_cast<int>(w.pairs.size());
}

void PhysicsWorld::Impl::SyncPoses(btScalar dt) {
    // The poll's list, without colliders that left since, in the colliders' order (in
    // which the bounds of moved static ones go to the broad phase).
    std::erase_if(movedColliders, [](const PhysicsColliderRecord* r) { return !r->moveNoted; });
    std::sort(movedColliders.begin(), movedColliders.end(),
              [](const PhysicsColliderRecord* a, const PhysicsColliderRecord* b) { return a->slot < b->slot; });
    for (PhysicsColliderRecord* moved : movedColliders) {
        PhysicsColliderRecord& r = *moved;
        r.moveNoted = false;
        if (r.body) {
            // A child collider moved relative to its body (beyond rounding: the body's
            // own motion changes the computed relative pose in the last bits).
            Transform& t = r.gameObject->GetTransform();
            Transform& bodyTransform = r.body->gameObject->GetTransform();
            if (&t == &bodyTransform || t.ChangeCount() == r.poseSeen) continue;
            r.poseSeen = t.ChangeCount();
            glm::quat inverse = glm::inverse(bodyTransform.Rotation());
            glm::vec3 position = inverse * (t.Position() - bodyTransform.Position());
            glm::quat rotation = glm::normalize(inverse * t.Rotation());
            if (glm::all(glm::lessThan(glm::abs(position - r.lastPosition), glm::vec3(1e-5f))) &&
                std::abs(glm::dot(rotation, r.lastRotation)) > 1.0f - 1e-6f)
                continue;
            ComputeOffset(r);
            if (r.isTrigger) FollowBody(*r.body);
            else MarkShapeDirty(*r.body);
            continue;
        }
        if (!r.inWorld) continue;
        Transform& t = r.gameObject->GetTransform();
        if (t.ChangeCount() == r.poseSeen) continue;
        r.poseSeen = t.ChangeCount();
        glm::vec3 position = t.Position();
        glm::quat rotation = t.Rotation();
        if (position == r.lastPosition && rotation == r.lastRotation) continue;
        r.lastPosition = position;
        r.lastRotation = rotation;
        btTransform pose = btTransform(ToBullet(rotation), ToBullet(position)) * r.offset;
        r.object->setWorldTransform(pose);
        r.object->setInterpolationWorldTransform(pose);
        world.updateSingleAabb(r.object.get());
    }
    movedColliders.clear();
    RebuildDirtyBodies();
    drivenBodies.clear();
    guideCandidates.clear();
    landingCandidates.clear();
    for (auto& owned : bodies) {
        PhysicsBodyRecord& b = *owned;
        PullPlacement(b);
        ApplyMoves(b, dt);
        const Rigidbody& rb = *b.rigidbody;
        b.keepRiders = rb.keepRidersOnCircle;
        b.carryRiders = rb.carryRidersAtSurfaceSpeed;
        // Only a guide keeps riders; the others' lists go (GuideRiders reads no other).
        if (b.keepRiders) guideCandidates.push_back(&b);
        else b.riders.clear();
        // A body's settling changes only in its own turn here and in the sweep.
        if (b.builtSettleOnLanding && !b.settled && !b.builtKinematic) landingCandidates.push_back(&b);
    }
    SweepLandings(dt);
}

bool PhysicsWorld::Impl::PullPlacement(PhysicsBodyRecord& b) {
    Transform& t = b.gameObject->GetTransform();
    if (t.ChangeCount() == b.poseSeen) return false;
    b.poseSeen = t.ChangeCount();
    glm::vec3 position = t.Position();
    glm::quat rotation = t.Rotation();
    if (position == b.lastPosition && rotation == b.lastRotation) return false;
    // Code placed the object: the body goes there at once.
    b.lastPosition = position;
    b.lastRotation = rotation;
    btTransform pose(ToBullet(rotation), ToBullet(position));
    b.SetObjectPose(pose);
    b.writtenPose = pose;
    if (b.settled) Unsettle(b);
    if (!b.builtKinematic) b.body->activate(true);
    if (b.inWorld) world.updateSingleAabb(b.body.get());
    FollowBody(b);
    return true;
}

void PhysicsWorld::Impl::ApplyMoves(PhysicsBodyRecord& b, btScalar dt) {
    Rigidbody& rb = *b.rigidbody;
    bool move = rb.hasMovePosition || rb.hasMoveRotation;
    bool surface = rb.hasSurfaceVelocity;
    if (!move && !surface) return;
    if (b.settled) Unsettle(b);
    btTransform to = b.ObjectPose();
    if (rb.hasMovePosition) to.setOrigin(ToBullet(rb.movePosition));
    if (rb.hasMoveRotation) to.setRotation(ToBullet(glm::normalize(rb.moveRotation)));
    btVector3 linear(0, 0, 0), angular(0, 0, 0);
    // Bullet's velocities are those of the body's frame, the middle of its solids.
    if (move) btTransformUtil::calculateVelocity(b.body->getWorldTransform(), b.BodyPose(to), dt, linear, angular);
    rb.hasMovePosition = rb.hasMoveRotation = rb.hasSurfaceVelocity = false;
    if (b.builtKinematic) {
        if (surface) {
            linear += ToBullet(rb.surfaceLinear);
            angular += ToBullet(rb.surfaceAngular);
        }
        // The body sits at the target during the step and moves with this velocity,
        // which is what carries whatever rests on it.
        b.SetObjectPose(to);
        b.driven = true;
        b.driveLinear = linear;
        b.driveAngular = angular;
        drivenBodies.push_back(&b);
        return;
    }
    if (!move) return;
    b.restoreVelocity = true;
    b.savedLinear = b.body->getLinearVelocity();
    b.savedAngular = b.body->getAngularVelocity();
    b.body->setLinearVelocity(linear);
    b.body->setAngularVelocity(angular);
    b.body->activate(true);
}

void PhysicsWorld::Impl::PreTick(btDynamicsWorld* dynamicsWorld, btScalar) {
    auto& w = *static_cast<Impl*>(dynamicsWorld->getWorldUserInfo());
    // After Bullet derived kinematic velocities from the poses: give driven bodies theirs.
    for (PhysicsBodyRecord* b : w.drivenBodies) {
        b->body->setLinearVelocity(b->driveLinear);
        b->body->setAngularVelocity(b->driveAngular);
    }
}

void PhysicsWorld::Impl::AfterStep() {
    SortContacts();
    GuideRiders();
    CarryRiders(stepSeconds);
    for (auto& owned : bodies) {
        PhysicsBodyRecord& b = *owned;
        // Bullet moves dynamic bodies only: a kinematic one that the world neither moved
        // nor drove is still where it was written.
        if (b.builtKinematic && !b.poseTouched && !b.driven && !b.restoreVelocity) continue;
        WriteBack(b);
    }
    drivenBodies.clear();
    SettleLanded();
    CheckSupports();
}

void PhysicsWorld::Impl::WriteBack(PhysicsBodyRecord& b) {
    if (b.restoreVelocity) {
        b.body->setLinearVelocity(b.savedLinear);
        b.body->setAngularVelocity(b.savedAngular);
        b.restoreVelocity = false;
    }
    b.driven = false;
    const btTransform pose = b.ObjectPose();
    b.poseTouched = false;
    if (SamePose(pose, b.writtenPose)) return;
    // A pose that is not a number never equals itself: written at every step, as before.
    b.poseTouched = !SamePose(pose, pose);
    b.writtenPose = pose;
    Transform& t = b.gameObject->GetTransform();
    t.SetPosition(ToGlm(pose.getOrigin()));
    t.SetRotation(ToGlm(pose.getRotation()));
    // Read back: the next step compares with exactly what the Transform holds.
    b.lastPosition = t.Position();
    b.lastRotation = t.Rotation();
    b.poseSeen = t.ChangeCount();
    FollowBody(b);
}

void PhysicsWorld::Impl::FollowBody(PhysicsBodyRecord& b) {
    if (b.triggers.empty()) return;
    const btTransform object = b.ObjectPose();
    for (PhysicsColliderRecord* r : b.triggers) {
        if (!r->object) continue;
        btTransform pose = object * r->offset;
        r->object->setWorldTransform(pose);
        r->object->setInterpolationWorldTransform(pose);
    }
}

namespace {

PhysicsBodyRecord* BodyOf(const btCollisionObject* object) {
    auto* tag = static_cast<PhysicsObjectTag*>(object->getUserPointer());
    return tag && tag->kind == PhysicsObjectTag::Kind::Body ? static_cast<PhysicsBodyRecord*>(tag) : nullptr;
}

std::uint64_t RiderKey(ObjectId id) { return (static_cast<std::uint64_t>(id.index) << 32) | id.generation; }

// A body that settles once it rests on something.
bool Settling(const PhysicsBodyRecord* b) { return b && b->builtSettleOnLanding && !b->settled && !b->builtKinematic; }

}  // namespace

// One pass over the step's manifolds for the passes after it, which change poses and
// velocities but neither the manifolds nor what sorts them: those with contact points
// between two bodies (riders on guides and belts), and those of a settling body.
void PhysicsWorld::Impl::SortContacts() {
    bodyContacts.clear();
    landingContacts.clear();
    int manifolds = 0, points = 0;
    const int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int contacts = m->getNumContacts();
        if (contacts == 0) continue;
        ++manifolds;
        points += contacts;
        PhysicsBodyRecord* b0 = BodyOf(m->getBody0());
        PhysicsBodyRecord* b1 = BodyOf(m->getBody1());
        if (b0 && b1) bodyContacts.push_back({m, b0, b1});
        if (Settling(b0) || Settling(b1)) landingContacts.push_back(m);
    }
    stats.contactManifolds = manifolds;
    stats.contactPoints = points;
}

// A turning kinematic body carries its riders along a circle: friction alone
// lets them creep outward a little every step, so each keeps the radius it
// landed at.
void PhysicsWorld::Impl::GuideRiders() {
    // Bodies without the flag lost their riders at the sync.
    bool any = false;
    for (PhysicsBodyRecord* candidate : guideCandidates)
        if (candidate->builtKinematic) any = true;
        else candidate->riders.clear();
    if (!any) return;
    std::vector<RiderContact>& contacts = riderScratch;
    contacts.clear();
    for (const BodyContact& c : bodyContacts) {
        PhysicsBodyRecord *b0 = c.body0, *b1 = c.body1;
        if (b0->keepRiders && b0->builtKinematic && !b1->builtKinematic) contacts.push_back({b0, b1});
        if (b1->keepRiders && b1->builtKinematic && !b0->builtKinematic) contacts.push_back({b1, b0});
    }
    for (PhysicsBodyRecord* candidate : guideCandidates) {
        PhysicsBodyRecord& guide = *candidate;
        if (!guide.builtKinematic) continue;
        btVector3 omega = guide.body->getAngularVelocity();
        std::vector<PhysicsBodyRecord::Rider>& kept = keptScratch;
        kept.clear();
        if (omega.length2() > btScalar(1e-10)) {
            btVector3 axis = omega.normalized();
            btVector3 center = guide.ObjectPose().getOrigin();
            // Each rider's last entry in the list: a belt full of plates would otherwise
            // search it once per plate.
            riderIndex.Clear();
            for (std::size_t i = 0; i < guide.riders.size(); ++i)
                riderIndex.Set(RiderKey(guide.riders[i].body), static_cast<std::uint32_t>(i));
            for (const RiderContact& c : contacts) {
                if (c.guide != &guide) continue;
                btRigidBody& rider = *c.rider->body;
                btTransform pose = rider.getWorldTransform();
                btVector3 relative = pose.getOrigin() - center;
                btVector3 along = axis * relative.dot(axis);
                btVector3 radial = relative - along;
                btScalar radius = radial.length();
                if (radius < btScalar(1e-4)) continue;
                btScalar keep = radius;
                if (const std::uint32_t* at = riderIndex.Find(RiderKey(c.rider->id))) keep = guide.riders[*at].radius;
                kept.push_back({c.rider->id, keep});
                btVector3 direction = radial / radius;
                pose.setOrigin(center + along + direction * keep);
                c.rider->SetBodyPose(pose);
                btVector3 v = rider.getLinearVelocity();
                rider.setLinearVelocity(v - direction * v.dot(direction));
            }
        }
        guide.riders.swap(kept);
    }
}

// A straight belt carries what rests on it at its own speed along its drive: the
// solver's friction lets a body with drag lag by a tenth. The step's shortfall is
// made up in place, as the curved belts' guide keeps its riders on their circle.
void PhysicsWorld::Impl::CarryRiders(btScalar dt) {
    std::vector<PhysicsBodyRecord*>& carried = carriedScratch;
    carried.clear();
    if (drivenBodies.empty()) return;
    constexpr btScalar kTouch = btScalar(0.02);
    for (const BodyContact& c : bodyContacts) {
        btPersistentManifold* m = c.manifold;
        PhysicsBodyRecord *b0 = c.body0, *b1 = c.body1;
        PhysicsBodyRecord* belt = b0->carryRiders ? b0 : b1;
        PhysicsBodyRecord* rider = belt == b0 ? b1 : b0;
        if (!belt->carryRiders || !belt->builtKinematic || !belt->driven) continue;
        if (rider->builtKinematic || rider->settled) continue;
        bool touching = false;
        for (int p = 0; p < m->getNumContacts(); ++p) touching = touching || m->getContactPoint(p).getDistance() < kTouch;
        if (!touching || std::find(carried.begin(), carried.end(), rider) != carried.end()) continue;
        const btScalar speed = belt->driveLinear.length();
        if (speed < btScalar(1e-6)) continue;
        carried.push_back(rider);
        const btVector3 along = belt->driveLinear / speed;
        btRigidBody& body = *rider->body;
        const btScalar shortfall = speed - body.getLinearVelocity().dot(along);
        btTransform pose = body.getWorldTransform();
        pose.setOrigin(pose.getOrigin() + along * (shortfall * dt));
        rider->SetBodyPose(pose);
        body.setLinearVelocity(body.getLinearVelocity() + along * shortfall);
    }
}

void PhysicsWorld::Impl::SettleLanded() {
    if (landingContacts.empty()) return;
    std::vector<Landing>& landed = landingScratch;
    landed.clear();
    auto candidate = [](const PhysicsObjectTag* tag) -> PhysicsBodyRecord* {
        if (!tag || tag->kind != PhysicsObjectTag::Kind::Body) return nullptr;
        auto* b = const_cast<PhysicsBodyRecord*>(static_cast<const PhysicsBodyRecord*>(tag));
        return b->builtSettleOnLanding && !b->settled && !b->builtKinematic ? b : nullptr;
    };
    auto supportOf = [](const PhysicsObjectTag* tag, ObjectId& out, SupportKind& kind) {
        if (!tag) return false;
        if (tag->kind == PhysicsObjectTag::Kind::StaticSolid) {
            out = static_cast<const PhysicsColliderRecord*>(tag)->id;
            kind = SupportKind::Collider;
            return true;
        }
        if (tag->kind == PhysicsObjectTag::Kind::Body) {
            auto* b = static_cast<const PhysicsBodyRecord*>(tag);
            if (!b->settled) return false;
            out = b->id;
            kind = SupportKind::Body;
            return true;
        }
        return false;
    };
    // Resting: touching with no more than a slight overlap left, slow, and on top of the
    // support (a bill against another's side would hang there in the air).
    constexpr btScalar kTouch = btScalar(0.01), kOverlap = btScalar(0.01), kTurnRate = btScalar(1.5);
    for (btPersistentManifold* m : landingContacts) {
        auto* t0 = static_cast<const PhysicsObjectTag*>(m->getBody0()->getUserPointer());
        auto* t1 = static_cast<const PhysicsObjectTag*>(m->getBody1()->getUserPointer());
        PhysicsBodyRecord* c0 = candidate(t0);
        PhysicsBodyRecord* c1 = candidate(t1);
        if (!c0 && !c1) continue;
        m->refreshContactPoints(m->getBody0()->getWorldTransform(), m->getBody1()->getWorldTransform());
        bool touching = false;
        btScalar closest = BT_LARGE_FLOAT;
        btVector3 normal(0, 1, 0);  // from body 1 towards body 0
        const btManifoldPoint* nearest = nullptr;
        for (int p = 0; p < m->getNumContacts(); ++p) {
            const btManifoldPoint& point = m->getContactPoint(p);
            btScalar d = point.getDistance();
            if (d < kTouch && d > -kOverlap) touching = true;
            if (d < closest) {
                closest = d;
                normal = point.m_normalWorldOnB;
                nearest = &point;
            }
        }
        if (!touching) continue;
        auto consider = [&](PhysicsBodyRecord* self, const PhysicsObjectTag* other) {
            ObjectId support;
            SupportKind kind = SupportKind::None;
            if (!self || !supportOf(other, support, kind)) return;
            const btVector3 up = self == c0 ? normal : -normal;  // from the support towards self
            if (up.y() < kRestingSlope) return;
            if (!GroundedThrough(support, kind, *self)) return;
            btVector3 push = up * -std::min(closest, btScalar(0));
            const btRigidBody& body = *self->body;
            btScalar speed = self->rigidbody->settleSpeed;
            if (body.getLinearVelocity().length2() > speed * speed) return;
            if (body.getAngularVelocity().length2() > kTurnRate * kTurnRate) return;
            for (const Landing& l : landed)
                if (l.body == self) return;
            const btVector3 at = self == c0 ? nearest->getPositionWorldOnB() : nearest->getPositionWorldOnA();
            landed.push_back({self, support, kind, push, up, at});
        };
        consider(c0, t1);
        consider(c1, t0);
    }
    for (const Landing& l : landed) {
        if (LiesFlat(*l.body, l.up)) {
            btTransform pose = l.body->body->getWorldTransform();
            pose.setOrigin(pose.getOrigin() + l.push);
            l.body->SetBodyPose(pose);
        } else {
            LayFlat(*l.body, l.up, l.at);
        }
        Settle(*l.body, l.support, l.kind);
        WriteBack(*l.body);
    }
}

namespace {

// Finds what a settling body would land on during the coming step: static
// colliders and settled bodies only.
struct LandingSweep : btCollisionWorld::ClosestConvexResultCallback {
    explicit LandingSweep(const btCollisionObject* self)
        : ClosestConvexResultCallback(btVector3(0, 0, 0), btVector3(0, 0, 0)), self(self) {
        m_collisionFilterGroup = kQuery;
        m_collisionFilterMask = kStaticSolid | kKinematicSolid;
    }
    const btCollisionObject* self;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ClosestConvexResultCallback::needsCollision(proxy)) return false;
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object == self) return false;
        auto* tag = static_cast<const PhysicsObjectTag*>(object->getUserPointer());
        if (!tag) return false;
        if (tag->kind == PhysicsObjectTag::Kind::StaticSolid) return true;
        return tag->kind == PhysicsObjectTag::Kind::Body && static_cast<const PhysicsBodyRecord*>(tag)->settled;
    }
};

}  // namespace

// A thin body falls further in one step than it is thick: left to the solver it
// would land deep inside a table or a pile. Sweep its shape along this step's
// motion and, if it meets a support, put it down there and settle it.
void PhysicsWorld::Impl::SweepLandings(btScalar dt) {
    for (PhysicsBodyRecord* candidate : landingCandidates) {
        PhysicsBodyRecord& b = *candidate;
        if (!b.builtSettleOnLanding || b.settled || b.builtKinematic || b.shaped.empty() || !b.inWorld) continue;
        btRigidBody& body = *b.body;
        btVector3 velocity = body.getLinearVelocity() + body.getGravity() * dt;
        btVector3 motion = velocity * dt;
        btVector3 minimum, maximum;
        body.getCollisionShape()->getAabb(btTransform::getIdentity(), minimum, maximum);
        btVector3 extent = maximum - minimum;
        btScalar thinnest = std::min({extent.x(), extent.y(), extent.z()});
        if (motion.length() < thinnest * btScalar(0.25)) continue;  // slow enough for the contact check
        const btTransform from = body.getWorldTransform();
        btTransform to = from;
        to.setOrigin(from.getOrigin() + motion);
        btScalar best = 1;
        const btCollisionObject* support = nullptr;
        btVector3 bestNormal(0, 1, 0), bestPoint(0, 0, 0);
        for (std::size_t c = 0; c < b.shaped.size(); ++c) {
            btCollisionShape* shape = b.shaped[c]->shape.get();
            if (!shape->isConvex()) continue;
            btTransform offset = b.compound ? b.compound->getChildTransform(static_cast<int>(c)) : btTransform::getIdentity();
            LandingSweep sweep(&body);
            world.convexSweepTest(static_cast<btConvexShape*>(shape), from * offset, to * offset, sweep);
            if (sweep.hasHit() && sweep.m_closestHitFraction < best) {
                best = sweep.m_closestHitFraction;
                support = sweep.m_hitCollisionObject;
                bestNormal = sweep.m_hitNormalWorld;
                bestPoint = sweep.m_hitPointWorld;
            }
        }
        if (!support || bestNormal.y() < kRestingSlope) continue;
        auto* tag = static_cast<const PhysicsObjectTag*>(support->getUserPointer());
        const bool onBody = tag->kind == PhysicsObjectTag::Kind::Body;
        ObjectId supportId = onBody ? static_cast<const PhysicsBodyRecord*>(tag)->id
                                    : static_cast<const PhysicsColliderRecord*>(tag)->id;
        const SupportKind kind = onBody ? SupportKind::Body : SupportKind::Collider;
        if (!GroundedThrough(supportId, kind, b)) continue;
        btTransform landing = from;
        landing.setOrigin(from.getOrigin() + motion * best);
        b.SetBodyPose(landing);
        if (!LiesFlat(b, bestNormal)) LayFlat(b, bestNormal, bestPoint);
        Settle(b, supportId, kind);
        WriteBack(b);
    }
}

namespace {

// A body's extent in its own frame: its thinnest axis, and whether it is thin at all
// (that axis under half the next smallest one).
struct Slab {
    int thin;
    btScalar thickness;
    bool isThin;
    btVector3 middle;  // body frame
};

Slab SlabOf(const btRigidBody& body) {
    btVector3 lower, upper;
    body.getCollisionShape()->getAabb(btTransform::getIdentity(), lower, upper);
    const btVector3 extent = upper - lower;
    const int thin = extent.minAxis();
    const btScalar broad = std::min(extent[(thin + 1) % 3], extent[(thin + 2) % 3]);
    return {thin, extent[thin], extent[thin] <= btScalar(0.5) * broad, (lower + upper) * btScalar(0.5)};
}

}  // namespace

// Whether a body rests as it is: a thin one only on its broad side (frozen on an edge or
// a corner it would stand there for good, reaching out of the pile); others in any pose.
bool PhysicsWorld::Impl::LiesFlat(const PhysicsBodyRecord& b, const btVector3& normal) const {
    const Slab slab = SlabOf(*b.body);
    if (!slab.isThin) return true;
    const btVector3 across = b.body->getWorldTransform().getBasis().getColumn(slab.thin);
    return std::abs(across.dot(normal)) >= kFlatCosine;
}

// A thin body that came down on an edge or a corner falls flat where it touched, as
// paper does: turned about its middle until its broad side faces along `normal`, then
// lowered or raised onto the surface through `at`.
void PhysicsWorld::Impl::LayFlat(PhysicsBodyRecord& b, const btVector3& normal, const btVector3& at) {
    btRigidBody& body = *b.body;
    const Slab slab = SlabOf(body);
    const btTransform pose = body.getWorldTransform();
    const btVector3 middle = pose * slab.middle;
    const btVector3 across = pose.getBasis().getColumn(slab.thin).normalized();
    const btQuaternion turn = shortestArcQuat(across, across.dot(normal) < 0 ? -normal : normal);
    btTransform flat(turn * pose.getRotation(), middle + quatRotate(turn, pose.getOrigin() - middle));
    const btScalar lift = normal.dot(at) + slab.thickness * btScalar(0.5) - normal.dot(middle);
    flat.setOrigin(flat.getOrigin() + normal * lift);
    b.SetBodyPose(flat);
}

// What a settled body rests on: a static collider, or another settled body. `kind` says
// which `id` named when it was taken; a live id still names that object.
PhysicsWorld::Impl::Support PhysicsWorld::Impl::SupportOf(ObjectId id, SupportKind kind) {
    Object* support = Object::Resolve(id);
    if (!support) return {Support::Kind::Gone, nullptr};
    if (kind == SupportKind::Collider) {
        auto* c = static_cast<Collider*>(support);
        bool solid = c->record && c->record->inWorld && !c->record->isTrigger && !c->record->body &&
                     !c->GetObject().IsDestroying();
        return {solid ? Support::Kind::Ground : Support::Kind::Gone, nullptr};
    }
    if (kind == SupportKind::Body) {
        auto* rb = static_cast<Rigidbody*>(support);
        if (rb->record && rb->record->settled && !rb->GetObject().IsDestroying()) return {Support::Kind::Body, rb->record};
    }
    return {Support::Kind::Gone, nullptr};
}

// True when resting on `support` would stand on the ground through settled bodies, none
// of them `self`: a pile that holds itself up (a ring of bodies resting on each other)
// would stay in the air for good.
bool PhysicsWorld::Impl::GroundedThrough(ObjectId support, SupportKind kind, const PhysicsBodyRecord& self) {
    for (std::size_t guard = 0; guard <= bodies.size(); ++guard) {
        Support s = SupportOf(support, kind);
        if (s.kind != Support::Kind::Body) return s.kind == Support::Kind::Ground;
        if (s.body == &self) return false;
        support = s.body->support;
        kind = s.body->supportKind;
    }
    return false;
}

void PhysicsWorld::Impl::CheckSupports() {
    // Nothing a settled body rests on went since the last check, which left every one
    // standing: none falls now either.
    if (supportsChecked == supportEpoch) return;
    // Until nothing changes: a body lower in a pile may come later in the list.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            PhysicsBodyRecord& b = *bodies[i];
            if (!b.settled) continue;
            if (SupportOf(b.support, b.supportKind).kind != Support::Kind::Gone && b.builtSettleOnLanding) continue;
            Unsettle(b);
            changed = true;
        }
    }
    supportsChecked = supportEpoch;
}

void PhysicsWorld::Impl::Settle(PhysicsBodyRecord& b, ObjectId support, SupportKind kind) {
    ++supportEpoch;
    b.settled = true;
    b.support = support;
    b.supportKind = kind;
    b.body->setLinearVelocity(btVector3(0, 0, 0));
    b.body->setAngularVelocity(btVector3(0, 0, 0));
    b.rigidbody->velocity = glm::vec3(0.0f);
    b.rigidbody->angularVelocity = glm::vec3(0.0f);
    RebuildBody(b);
}

void PhysicsWorld::Impl::Unsettle(PhysicsBodyRecord& b) {
    if (!b.settled) return;
    ++supportEpoch;
    b.settled = false;
    b.support = {};
    b.supportKind = SupportKind::None;
    RebuildBody(b);
}

}  // namespace engine
