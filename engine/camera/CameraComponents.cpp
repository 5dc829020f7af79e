/*
 * Ties the names used in content to the members they fill, for Camera, FollowCamera and
 * CameraOffset, in the one global component registry. The strings are the keys, so renaming a
 * member is harmless while renaming its string breaks content that uses it.
 */
#include "engine/camera/CameraComponents.h"

#include "engine/camera/Camera.h"
#include "engine/camera/CameraOffset.h"
#include "engine/camera/FollowCamera.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

void RegisterCameraComponents() {
    static bool done = false;
    if (done) return;
    // Set before the registrations, so a second call returns above and adds nothing twice.
    done = true;
    auto& registry = ComponentRegistry::Global();
    registry.Add<Camera>("Camera")
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("referenceAspect", &Camera::referenceAspect)
        .Field("referenceShortSide", &Camera::referenceShortSide)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("backgroundColor", &Camera::backgroundColor);
    // The rig's body and placed are left out: they are running state that Step builds up, not
    // settings.
    registry.Add<FollowCamera>("FollowCamera")
        .Field("follow", &FollowCamera::follow)
        .Field("lookAt", &FollowCamera::lookAt)
        .Field("followOffset", &FollowCamera::followOffset)
        .Field("damping", &FollowCamera::damping)
        .Field("bindingMode", &FollowCamera::bindingMode)
        .Field("fixedAngles", &FollowCamera::fixedAngles)
        .Field("lookAtOffset", &FollowCamera::lookAtOffset);
    registry.Add<CameraOffset>("CameraOffset").Field("offset", &CameraOffset::offset);
}

}  // namespace engine
