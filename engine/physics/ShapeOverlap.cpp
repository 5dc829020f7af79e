/*
 * Reduces each Bullet shape to a core with a radius and calls two shapes overlapping when the
 * squared distance between their cores is below the square of the radii's sum. CoreOf does the
 * reduction and fails for other shape types, Distance2 picks the formula for the pair of kinds,
 * and Within compares. Two boxes take a separating-axis test instead, and a sphere against a box
 * measures to the box's full extents. The functions share no state, so calls need no order.
 */
#include "engine/physics/ShapeOverlap.h"

#include <algorithm>
#include <cmath>

namespace engine::physics {

namespace {

// CoreOf fills each field whatever the kind; for a point or a box both a and b hold the centre.
struct Core {
    enum class Kind { Point, Segment, Box } kind;
    btVector3 a, b;     // point, or the segment's ends (world)
    btTransform pose;   // box
    btVector3 half;     // box core half extents
    btScalar radius;    // grows the core
};

// Writes out only on success, so a caller must not read it after false.
bool CoreOf(const btCollisionShape& shape, const btTransform& pose, Core& out) {
    switch (shape.getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE: {
            const auto& sphere = static_cast<const btSphereShape&>(shape);
            out = {Core::Kind::Point, pose.getOrigin(), pose.getOrigin(), pose, btVector3(0, 0, 0), sphere.getRadius()};
            return true;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& capsule = static_cast<const btCapsuleShape&>(shape);
            btVector3 along(0, 0, 0);
            // Bullet's half height leaves out the caps, which the radius adds back: half height
            // 0.5 and radius 0.3 reach 0.8 from the centre.
            along[capsule.getUpAxis()] = capsule.getHalfHeight();
            out = {Core::Kind::Segment, pose * along, pose * -along, pose, btVector3(0, 0, 0), capsule.getRadius()};
            return true;
        }
        case BOX_SHAPE_PROXYTYPE: {
            const auto& box = static_cast<const btBoxShape&>(shape);
            // The margin becomes the radius, so the core must be the box without it; otherwise the
            // margin would count twice.
            out = {Core::Kind::Box, pose.getOrigin(), pose.getOrigin(), pose, box.getHalfExtentsWithoutMargin(),
                   box.getMargin()};
            return true;
        }
        default: return false;
    }
}

btScalar PointSegment2(const btVector3& p, const btVector3& a, const btVector3& b) {
    const btVector3 ab = b - a;
    const btScalar length2 = ab.length2();
    // A segment of no length keeps t at 0, which avoids dividing by zero. With a = (0,0,0), b =
    // (4,0,0) and p = (6,3,0), t = 24 / 16 = 1.5 is clamped to 1 and the result is 4 + 9 = 13.
    btScalar t = length2 > 0 ? (p - a).dot(ab) / length2 : 0;
    t = std::clamp(t, btScalar(0), btScalar(1));
    return (a + ab * t - p).length2();
}

// Closest points of two segments (the clamped solution of the 2x2 system).
btScalar SegmentSegment2(const btVector3& p1, const btVector3& q1, const btVector3& p2, const btVector3& q2) {
    const btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
    constexpr btScalar kTiny = btScalar(1e-12);
    btScalar s = 0, t = 0;
    // Segments too short to have a direction are treated as points, as dividing by their squared
    // length would blow up.
    if (a <= kTiny && e <= kTiny) return r.length2();
    if (a <= kTiny) {
        t = std::clamp(f / e, btScalar(0), btScalar(1));
    } else {
        const btScalar c = d1.dot(r);
        if (e <= kTiny) {
            s = std::clamp(-c / a, btScalar(0), btScalar(1));
        } else {
            const btScalar b = d1.dot(d2);
            const btScalar denominator = a * e - b * b;
            // Parallel segments have no single closest pair, so s starts at 0 and the next step
            // finds the t that fits it.
            s = denominator > kTiny ? std::clamp((b * f - c * e) / denominator, btScalar(0), btScalar(1)) : 0;
            // This is the best t for the chosen s. When it falls outside 0 to 1 it is clamped, and
            // s must then be solved again for that end of the second segment.
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, btScalar(0), btScalar(1));
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, btScalar(0), btScalar(1));
            }
        }
    }
    return (p1 + d1 * s - (p2 + d2 * t)).length2();
}

// Squared distance from a point in the box's own frame to the box.
btScalar LocalPointBox2(const btVector3& q, const btVector3& half) {
    // Adds up only the axes on which the point lies outside, so a point inside gives 0. For half =
    // (1,1,1) and q = (3,0,-2) the sum is 4 + 0 + 1 = 5.
    btScalar sum = 0;
    for (int i = 0; i < 3; ++i) {
        const btScalar outside = std::abs(q[i]) - half[i];
        if (outside > 0) sum += outside * outside;
    }
    return sum;
}

btScalar PointBox2(const btVector3& p, const btTransform& pose, const btVector3& half) {
    return LocalPointBox2(pose.invXform(p), half);
}

// The distance to a box is convex along a segment: a golden-section search finds its
// least value to far below any size that matters here.
btScalar SegmentBox2(const btVector3& a, const btVector3& b, const btTransform& pose, const btVector3& half) {
    // Both ends move into the box's frame once; a rigid pose keeps distances, so each sample needs
    // only the local formula.
    const btVector3 la = pose.invXform(a), lb = pose.invXform(b);
    auto at = [&](btScalar t) { return LocalPointBox2(la + (lb - la) * t, half); };
    // With this ratio one inner sample of the old range falls on an inner sample of the new one,
    // so a round costs one evaluation.
    constexpr btScalar kGolden = btScalar(0.6180339887);
    btScalar low = 0, high = 1;
    btScalar x1 = high - kGolden * (high - low), x2 = low + kGolden * (high - low);
    btScalar f1 = at(x1), f2 = at(x2);
    // Stops early once both samples lie in the box. Forty rounds shrink the range to about 4e-9 of
    // the segment.
    for (int i = 0; i < 40 && f1 + f2 > 0; ++i) {
        if (f1 <= f2) {
            high = x2;
            x2 = x1;
            f2 = f1;
            x1 = high - kGolden * (high - low);
            f1 = at(x1);
        } else {
            low = x1;
            x1 = x2;
            f1 = f2;
            x2 = low + kGolden * (high - low);
            f2 = at(x2);
        }
    }
    // The inner samples only approach the ends, so a minimum at an end is covered by measuring
    // both ends directly.
    return std::min({f1, f2, at(0), at(1)});
}

// Separating axes of two boxes (their faces and the nine edge pairs), strictly: boxes
// that only touch are apart.
bool BoxesOverlap(const btTransform& poseA, const btVector3& a, const btTransform& poseB, const btVector3& b) {
    const btMatrix3x3& ra = poseA.getBasis();
    const btMatrix3x3& rb = poseB.getBasis();
    btScalar r[3][3], absolute[3][3];
    constexpr btScalar kParallel = btScalar(1e-6);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Cosine between axis i of the first box and axis j of the second.
            r[i][j] = ra.getColumn(i).dot(rb.getColumn(j));
            // Near-parallel edges give a cross product close to zero; the small addition keeps
            // rounding from making it a separating axis.
            absolute[i][j] = std::abs(r[i][j]) + kParallel;
        }
    const btVector3 d = poseB.getOrigin() - poseA.getOrigin();
    // The centre offset in the first box's frame. Unrotated boxes of half extent 1 with centres 3
    // apart on x are separated at once, as 3 exceeds about 2.
    const btScalar t[3] = {d.dot(ra.getColumn(0)), d.dot(ra.getColumn(1)), d.dot(ra.getColumn(2))};
    for (int i = 0; i < 3; ++i)
        if (std::abs(t[i]) >= a[i] + b[0] * absolute[i][0] + b[1] * absolute[i][1] + b[2] * absolute[i][2])
            return false;
    for (int j = 0; j < 3; ++j) {
        const btScalar s = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::abs(s) >= a[0] * absolute[0][j] + a[1] * absolute[1][j] + a[2] * absolute[2][j] + b[j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // The cross product is not normalised: its length scales both sides alike, so the
            // comparison still holds.
            const btScalar s = std::abs(t[i2] * r[i1][j] - t[i1] * r[i2][j]);
            const btScalar reach = a[i1] * absolute[i2][j] + a[i2] * absolute[i1][j] + b[j1] * absolute[i][j2] +
                                   b[j2] * absolute[i][j1];
            if (s >= reach) return false;
        }
    }
    return true;
}

// At most one core may be a box, since a second one would be measured as its centre point;
// ConvexOverlap handles box pairs before coming here.
btScalar Distance2(const Core& x, const Core& y) {
    using K = Core::Kind;
    if (x.kind == K::Box) {
        if (y.kind == K::Point) return PointBox2(y.a, x.pose, x.half);
        return SegmentBox2(y.a, y.b, x.pose, x.half);
    }
    // Swapping puts the box first, where the branch above takes it, so this recurses once.
    if (y.kind == K::Box) return Distance2(y, x);
    if (x.kind == K::Point && y.kind == K::Point) return (x.a - y.a).length2();
    if (x.kind == K::Point) return PointSegment2(x.a, y.a, y.b);
    if (y.kind == K::Point) return PointSegment2(y.a, x.a, x.b);
    return SegmentSegment2(x.a, x.b, y.a, y.b);
}

bool Within(const Core& x, const Core& y) {
    const btScalar reach = x.radius + y.radius;
    // Strict comparison keeps touching shapes apart: radii 1 and 2 with centres 3 apart give 9 <
    // 9, which is false.
    return Distance2(x, y) < reach * reach;
}

}  // namespace

OverlapResult ConvexOverlap(const btCollisionShape& a, const btTransform& poseA, const btCollisionShape& b,
                            const btTransform& poseB) {
    Core x, y;
    if (!CoreOf(a, poseA, x) || !CoreOf(b, poseB, y)) return OverlapResult::Unknown;
    if (x.kind == Core::Kind::Box && y.kind == Core::Kind::Box) {
        // Two boxes: their full extents (the rounding of the edges by the margins left out).
        const btVector3 ha = x.half + btVector3(x.radius, x.radius, x.radius);
        const btVector3 hb = y.half + btVector3(y.radius, y.radius, y.radius);
        return BoxesOverlap(x.pose, ha, y.pose, hb) ? OverlapResult::Overlapping : OverlapResult::Apart;
    }
    return Within(x, y) ? OverlapResult::Overlapping : OverlapResult::Apart;
}

OverlapResult SphereOverlap(const btVector3& centre, btScalar radius, const btCollisionShape& shape,
                            const btTransform& pose) {
    Core y;
    if (!CoreOf(shape, pose, y)) return OverlapResult::Unknown;
    if (y.kind == Core::Kind::Box) {
        // The margin goes into the extents here, so only the sphere's radius is compared. For full
        // half extents of 1, a centre at (1.3, 1.3, 0) has squared distance 0.18 and overlaps at
        // radius 0.5, as 0.25 is larger.
        const btVector3 full = y.half + btVector3(y.radius, y.radius, y.radius);
        return PointBox2(centre, y.pose, full) < radius * radius ? OverlapResult::Overlapping : OverlapResult::Apart;
    }
    const Core x{Core::Kind::Point, centre, centre, btTransform::getIdentity(), btVector3(0, 0, 0), radius};
    return Within(x, y) ? OverlapResult::Overlapping : OverlapResult::Apart;
}

}  // namespace engine::physics
