#pragma once
// Internal to the physics module. Exact overlap of boxes, spheres and capsules
// posed in the world, without Bullet's collision algorithms (which allocate
// helpers per query) or GJK. Each shape is a core (a point, a segment, a box)
// grown by a radius: Bullet's margin, so a box's edges are rounded by its
// margin as in Bullet's own convex tests.

#include <btBulletDynamicsCommon.h>

namespace engine::physics {

enum class OverlapResult { Apart, Overlapping, Unknown };

/// Whether two convex shapes overlap (strictly: touching is apart). Unknown when
/// either is not a box, sphere or capsule.
OverlapResult ConvexOverlap(const btCollisionShape& a, const btTransform& poseA, const btCollisionShape& b,
                            const btTransform& poseB);

/// Whether a sphere overlaps a shape. Boxes count with their full extents (sharp
/// edges), as Bullet's sphere-box contact has them. Unknown for other shapes.
OverlapResult SphereOverlap(const btVector3& centre, btScalar radius, const btCollisionShape& shape,
                            const btTransform& pose);

}  // namespace engine::physics
