#pragma once
// Internal to the physics module; game code never includes this. What the
// world keeps per body and per collider next to the Bullet objects, and the
// world's own state. Records are owned by the world; components point at
// theirs while they take part in the simulation.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/BulletHeap.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Object.h"

namespace engine {

class GameObject;
class Transform;

namespace physics {

// Collision groups. Masks are symmetric: static and kinematic solids never
// pair with each other (nothing to resolve), static triggers never with
// static solids (a pair needs a body on one side), everything pairs with the
// query group.
enum Group : int {
    kStaticSolid = 1 << 0,
    kKinematicSolid = 1 << 1,
    kDynamicSolid = 1 << 2,
    kStaticTrigger = 1 << 3,
    kBodyTrigger = 1 << 4,
    kQuery = 1 << 5,
};
constexpr int kAllSolids = kStaticSolid | kKinematicSolid | kDynamicSolid;
constexpr int kAllTriggers = kStaticTrigger | kBodyTrigger;
int MaskOf(int group);

/// The dynamics world with the engine's bookkeeping of which objects can ever be
/// active. Static colliders and static triggers are put to sleep when they join and
/// nothing wakes them (Bullet activates neither static objects nor objects outside
/// its islands), so a bounds update, which only looks at active objects, need not
/// visit them: on a busy level they are most of the world.
class StepWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void addCollisionObject(btCollisionObject* object, int group = btBroadphaseProxy::StaticFilter,
                            int mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter) override;
    void removeCollisionObject(btCollisionObject* object) override;
    void removeRigidBody(btRigidBody* body) override;
    /// What Bullet's does (the bounds of every active object, in the world's order),
    /// visiting only the objects that may be active.
    void updateAabbs() override;

private:
    static bool MayWake(const btCollisionObject& object);
    void Forget(int index);
    // One flag per entry of the world's object array, kept in step with it: Bullet
    // appends on adding and moves the last entry into a removed one's place.
    std::vector<std::uint8_t> mayWake;
    bool mirrorLost = false;
};

inline btVector3 ToBullet(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBullet(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat ToGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

/// True while a component should take part: enabled, active, not being destroyed.
bool WantsSimulation(const Component& component);
/// "BoxCollider on 'Plate'": names a component for messages.
std::string Describe(const Component& component);

}  // namespace physics

/// What a Bullet collision object stands for (its user pointer).
struct PhysicsObjectTag {
    enum class Kind : std::uint8_t { Body, StaticSolid, Trigger };
    explicit PhysicsObjectTag(Kind k) : kind(k) {}
    Kind kind;
};

struct PhysicsColliderRecord : PhysicsObjectTag {
    PhysicsColliderRecord() : PhysicsObjectTag(Kind::StaticSolid) {}
    // What every step's poll reads comes first.
    Collider* collider = nullptr;
    /// The collider's object, fixed for the record's life.
    GameObject* gameObject = nullptr;
    Transform* parent = nullptr;
    /// The Transform's change count when its scale and its pose were last looked at:
    /// an unchanged count means an unchanged placement, so the step skips the collider.
    std::uint64_t scaleSeen = ~std::uint64_t{0}, poseSeen = ~std::uint64_t{0};
    /// What the shape was built from.
    ColliderShape builtShape;
    glm::vec3 builtCenter{0.0f};
    glm::vec3 builtScale{1.0f};
    float builtFriction = 0.0f;
    bool isTrigger = false;
    /// On its body's own object: placed by the body, never moved relative to it.
    bool onBodyObject = false;
    /// Listed in `movedColliders` by this step's poll.
    bool moveNoted = false;
    bool inWorld = false;
    ObjectId id;
    /// The body it is part of; null when static.
    PhysicsBodyRecord* body = nullptr;
    /// Static: a Rigidbody on its object or above that takes no part (switched off), which
    /// hears its triggers all the same. Looked up when the record is made: adding, removing
    /// or switching a body remakes the records below it.
    ObjectId parentBody;
    /// Null while the collider's values are unusable (it is then out of the world).
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshArrays;
    std::vector<btScalar> meshVertices;
    std::vector<int> meshIndices;
    /// Own Bullet object of static solids and of all triggers; null for a body's solids.
    std::unique_ptr<btCollisionObject> object;
    /// Static: the object's world pose at the last sync. On a child of a body:
    /// the pose relative to the body's object.
    glm::vec3 lastPosition{0.0f};
    glm::quat lastRotation{1.0f, 0.0f, 0.0f, 0.0f};
    /// Shape frame relative to the body's frame (on a body) or to its own object (static).
    btTransform offset = btTransform::getIdentity();
    std::size_t slot = 0;

    /// Back to a fresh record for the next collider (out of the world by now), keeping
    /// its Bullet object and its lists' memory: colliders switched off and on (bills,
    /// zones) then allocate nothing.
    void Recycle();
};

struct PhysicsBodyRecord : PhysicsObjectTag {
    PhysicsBodyRecord() : PhysicsObjectTag(Kind::Body) {}
    Rigidbody* rigidbody = nullptr;
    /// The Rigidbody's object, fixed for the record's life.
    GameObject* gameObject = nullptr;
    ObjectId id;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    /// Attached colliders; `shaped` lists the solids in the body's shape, in child order.
    std::vector<PhysicsColliderRecord*> solids;
    std::vector<PhysicsColliderRecord*> triggers;
    std::vector<PhysicsColliderRecord*> shaped;
    bool shapeDirty = true;
    bool inWorld = false;
    /// The Rigidbody values the Bullet body was set up with.
    float builtMass = 0.0f;
    bool builtKinematic = false, builtGravity = false, builtSettleOnLanding = false;
    float builtDrag = 0.0f, builtAngularDrag = 0.0f, builtFriction = 0.0f;
    int builtFreeze = 0;
    /// The Transform's change count at the last sync or write-back.
    std::uint64_t poseSeen = ~std::uint64_t{0};
    /// The object's world pose as last synced (read back from the Transform).
    glm::vec3 lastPosition{0.0f};
    glm::quat lastRotation{1.0f, 0.0f, 0.0f, 0.0f};
    /// The object pose last written to the Transform.
    btTransform writtenPose = btTransform::getIdentity();
    /// Where the Bullet body's frame sits in the object's frame: a dynamic body turns
    /// about the middle of its solids, not about its object's origin (a bill's box lies
    /// half a metre above its origin). Zero for kinematic bodies, which move by code.
    btVector3 centre{0, 0, 0};
    // This step's kinematic velocity (moves plus surface velocity).
    bool driven = false;
    btVector3 driveLinear{0, 0, 0}, driveAngular{0, 0, 0};
    // A dynamic body driven by a move keeps its own velocity afterwards.
    bool restoreVelocity = false;
    btVector3 savedLinear{0, 0, 0}, savedAngular{0, 0, 0};
    // Settling.
    bool settled = false;
    ObjectId support;
    /// What `support` names, fixed with it (the type of a live id never changes).
    enum class SupportKind : std::uint8_t { None, Collider, Body } supportKind = SupportKind::None;
    /// Set whenever the world moves the Bullet body itself (placing, driving, guiding,
    /// settling): a kinematic body not touched since its last write-back, and not
    /// driven, is where it was written, since Bullet moves only dynamic bodies.
    bool poseTouched = true;
    /// The Rigidbody's rider flags as of this step's sync (no game code runs until the
    /// step is over).
    bool keepRiders = false, carryRiders = false;
    // Guide of a turning kinematic body: riders and the radius each keeps.
    struct Rider {
        ObjectId body;
        btScalar radius;
    };
    std::vector<Rider> riders;
    std::size_t slot = 0;

    /// Back to a fresh record for the next body (out of the world by now), keeping its
    /// Bullet body, which CreateBody makes afresh in the same memory, and its lists' memory.
    void Recycle();

    bool Kinematic() const { return builtKinematic; }
    /// The object's world pose, from the Bullet body's.
    btTransform ObjectPose() const {
        btTransform pose = body->getWorldTransform();
        pose.setOrigin(pose.getOrigin() - pose.getBasis() * centre);
        return pose;
    }
    /// The Bullet body's world pose for an object pose.
    btTransform BodyPose(const btTransform& object) const {
        return btTransform(object.getBasis(), object.getOrigin() + object.getBasis() * centre);
    }
    void SetObjectPose(const btTransform& object) { SetBodyPose(BodyPose(object)); }
    /// Moves the Bullet body's own frame.
    void SetBodyPose(const btTransform& pose) {
        body->setWorldTransform(pose);
        body->setInterpolationWorldTransform(pose);
        poseTouched = true;
    }
};

enum class TriggerPhase : std::uint8_t { Enter, Stay, Exit };

struct TriggerEvent {
    TriggerPhase phase;
    ObjectId a, b;
    std::uint32_t serial;
};

struct TriggerPair {
    ObjectId a, b;
    std::uint64_t lastStep = 0;
    std::uint32_t serial = 0;
    bool entered = false;
};

/// One convex piece of a collision object for the trigger test: a collider's shape where it is now.
struct TriggerPiece {
    Collider* collider;
    bool trigger;
    const btConvexShape* shape;
    btTransform pose;
    btVector3 lower, upper;  // world bounds, margin included
};

// Key -> index (a trigger pair into `pairs`, a rider into its guide's list). Open
// addressing in one array: it is rebuilt every step that ends a pair, and clearing
// keeps the memory, so a steady step allocates nothing (a node-based map allocated
// once per pair).
class PairIndex {
public:
    void Clear() {
        for (Slot& s : slots) s.used = false;
        count = 0;
    }
    /// The index stored under `key`, or null.
    const std::uint32_t* Find(std::uint64_t key) const {
        if (slots.empty()) return nullptr;
        for (std::size_t i = Home(key);; i = (i + 1) & (slots.size() - 1)) {
            const Slot& s = slots[i];
            if (!s.used) return nullptr;
            if (s.key == key) return &s.value;
        }
    }
    void Set(std::uint64_t key, std::uint32_t value) {
        if ((count + 1) * 2 > slots.size()) Grow();
        for (std::size_t i = Home(key);; i = (i + 1) & (slots.size() - 1)) {
            Slot& s = slots[i];
            if (!s.used) {
                s = {key, value, true};
                ++count;
                return;
            }
            if (s.key == key) {
                s.value = value;
                return;
            }
        }
    }

private:
    struct Slot {
        std::uint64_t key = 0;
        std::uint32_t value = 0;
        bool used = false;
    };
    std::size_t Home(std::uint64_t key) const {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdull;
        key ^= key >> 33;
        return static_cast<std::size_t>(key) & (slots.size() - 1);
    }
    void Grow() {
        std::vector<Slot> old;
        old.swap(slots);
        slots.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        count = 0;
        for (const Slot& s : old)
            if (s.used) Set(s.key, s.value);
    }
    std::vector<Slot> slots;
    std::size_t count = 0;
};

struct PhysicsWorld::Impl {
    explicit Impl(PhysicsWorld& owner);
    ~Impl();

    physics::BulletHeap heap;  // first: before any Bullet member allocates
    PhysicsWorld& owner;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    physics::StepWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btEmptyShape emptyShape;
    btVector3 gravity{0, btScalar(-9.81), 0};

    std::vector<std::unique_ptr<PhysicsBodyRecord>> bodies;
    std::vector<std::unique_ptr<PhysicsColliderRecord>> colliders;
    std::vector<std::unique_ptr<PhysicsBodyRecord>> spareBodies;
    std::vector<std::unique_ptr<PhysicsColliderRecord>> spareColliders;
    std::vector<ObjectId> dirtyBodies, dirtyColliders;
    std::vector<PhysicsBodyRecord*> drivenBodies;
    /// Colliders whose Transform changed since they were last placed, as found by the
    /// poll: the sync looks at these only.
    std::vector<PhysicsColliderRecord*> movedColliders;
    /// Some body's shapeDirty is set.
    bool rebuildPending = false;
    /// Goes up whenever something a settled body rests on may have gone (a collider leaves
    /// the world, a body leaves or unsettles, an object is being destroyed, a body settles
    /// or stops settling); the support check runs only when it moved since the last one.
    std::uint64_t supportEpoch = 0, supportsChecked = ~std::uint64_t{0};
    // The sync's lists for the steps after it, in body order.
    std::vector<PhysicsBodyRecord*> guideCandidates, landingCandidates;
    std::vector<Collider*> collidersBelow;             // MarkCollidersBelow's
    std::vector<PhysicsColliderRecord*> detachScratch;  // DestroyBody's
    btScalar stepSeconds = btScalar(0.02);
    std::uint64_t stepCount = 0;
    bool destroyingBody = false;

    // Triggers.
    std::vector<TriggerPair> pairs;
    PairIndex pairIndex;
    std::uint32_t nextSerial = 1;
    std::vector<TriggerEvent> pendingExits;  // pairs ended outside a round of callbacks
    std::vector<TriggerEvent> queue;         // the round being delivered
    std::vector<TriggerEvent> exitScratch, enterScratch;
    std::vector<ObjectId> receiverScratch;
    std::vector<TriggerPiece> pieces0, pieces1;
    // Scratch lists of the steps after Bullet's (kept to avoid allocating every step).
    struct RiderContact {
        PhysicsBodyRecord* guide;
        PhysicsBodyRecord* rider;
    };
    // The step's manifolds with contact points, sorted once for the passes after it.
    struct BodyContact {
        btPersistentManifold* manifold;
        PhysicsBodyRecord *body0, *body1;
    };
    std::vector<BodyContact> bodyContacts;           // both sides bodies
    std::vector<btPersistentManifold*> landingContacts;  // a settling body on one side
    struct Landing {
        PhysicsBodyRecord* body;
        ObjectId support;
        PhysicsBodyRecord::SupportKind kind;
        btVector3 push;  // out of the slight overlap left
        btVector3 up;    // the support's normal
        btVector3 at;    // the contact, on the support
    };
    std::vector<RiderContact> riderScratch;
    std::vector<PhysicsBodyRecord*> carriedScratch;
    std::vector<PhysicsBodyRecord::Rider> keptScratch;
    PairIndex riderIndex;  // a guide's riders by body
    std::vector<Landing> landingScratch;
    bool dispatching = false;

    // Queries.
    btSphereShape querySphere{1.0f};
    btCollisionObject queryObject;
    std::vector<const btDbvtNode*> queryStack;
    std::vector<btCollisionObject*> queryFound;
    std::vector<int> childScratch;
    /// Mesh colliders in the world: boxes need polyhedral features (for face contacts
    /// on triangles) only while there is one.
    int meshColliders = 0;

    PhysicsStepStats stats;
    std::string lastError;

    // --- structure (PhysicsWorld.cpp) ---
    void Report(const Component& component, const std::string& problem);
    void PollChanges();
    void ProcessDirty();
    void MarkShapeDirty(PhysicsBodyRecord& record) {
        record.shapeDirty = true;
        rebuildPending = true;
    }
    void RebuildDirtyBodies();
    void CreateBody(Rigidbody& rigidbody);
    void DestroyBody(PhysicsBodyRecord& record);
    void RebuildBody(PhysicsBodyRecord& record);
    void ConfigureBody(PhysicsBodyRecord& record);
    bool BodyValuesChanged(const PhysicsBodyRecord& record) const;
    void MarkCollidersBelow(Rigidbody& rigidbody);
    PhysicsBodyRecord* FindOwner(Collider& collider);
    void CreateCollider(Collider& collider, PhysicsBodyRecord* owner);
    void RemoveCollider(PhysicsColliderRecord& record);
    void RebuildColliderShape(PhysicsColliderRecord& record);
    bool BuildShape(PhysicsColliderRecord& record);
    bool RescaleShape(PhysicsColliderRecord& record, const glm::vec3& scale);
    void CollectInBounds(const btVector3& lower, const btVector3& upper, int group, int mask);
    /// The children of a body's compound (with its bounds tree) whose bounds meet the
    /// world box, in child order, into `out`; false when the compound has no tree.
    bool ChildrenNear(const btCompoundShape& compound, const btTransform& pose, const btVector3& lower,
                      const btVector3& upper, std::vector<int>& out);
    void ComputeOffset(PhysicsColliderRecord& record);
    void AddColliderObject(PhysicsColliderRecord& record);
    void RemoveColliderObject(PhysicsColliderRecord& record);
    btTransform ObjectPose(const Transform& transform) const;

    // --- the step (PhysicsWorld.cpp) ---
    void SyncPoses(btScalar dt);
    bool PullPlacement(PhysicsBodyRecord& record);
    void ApplyMoves(PhysicsBodyRecord& record, btScalar dt);
    void AfterStep();
    void SortContacts();
    void WriteBack(PhysicsBodyRecord& record);
    void FollowBody(PhysicsBodyRecord& record);
    void GuideRiders();
    void CarryRiders(btScalar dt);
    void SweepLandings(btScalar dt);
    void SettleLanded();
    void CheckSupports();
    void Settle(PhysicsBodyRecord& record, ObjectId support, PhysicsBodyRecord::SupportKind kind);
    struct Support {
        enum class Kind { Ground, Body, Gone } kind;
        PhysicsBodyRecord* body;
    };
    using SupportKind = PhysicsBodyRecord::SupportKind;
    Support SupportOf(ObjectId id, SupportKind kind);
    bool GroundedThrough(ObjectId support, SupportKind kind, const PhysicsBodyRecord& self);
    // Steepest contact a body still rests on: the support's normal at least this upward.
    static constexpr btScalar kRestingSlope = btScalar(0.5);
    bool LiesFlat(const PhysicsBodyRecord& b, const btVector3& normal) const;
    void LayFlat(PhysicsBodyRecord& b, const btVector3& normal, const btVector3& at);
    // How closely a thin body's thin axis must follow the support's normal (under 3 degrees).
    static constexpr btScalar kFlatCosine = btScalar(0.999);
    void Unsettle(PhysicsBodyRecord& record);
    static void PreTick(btDynamicsWorld* world, btScalar timeStep);

    // --- triggers (PhysicsTriggers.cpp) ---
    Collider* ColliderAt(const btCollisionObjectWrapper* wrapper) const;
    Collider* ColliderAt(const btCollisionObject* object, int childIndex) const;
    void FindOverlaps();
    void NoteContact(const btCollisionObjectWrapper* wrapper0, const btCollisionObjectWrapper* wrapper1);
    void NoteOverlap(Collider& a, Collider& b);
    TriggerPair* FindPair(ObjectId a, ObjectId b);
    void EndPairsOf(ObjectId collider);
    void FlushExitsOf(ObjectId collider);
    void Dispatch();
    void Deliver(const TriggerEvent& event);
    void SendTo(Collider& self, Collider& other, TriggerPhase phase);
    void SendToObject(GameObject& object, Collider& other, TriggerPhase phase);
    void RebuildPairIndex();
};

}  // namespace engine
