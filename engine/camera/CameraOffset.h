#pragma once
// An extension of the follow-camera rig on the same object: an extra offset
// in the camera's own axes (x right, y up, z forward), added after the rig
// has placed and turned the camera. Easing `offset.z` dollies the camera in
// or out along its view without touching the rig's follow offset.

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"

namespace engine {

class CameraOffset : public Component {
public:
    /// Camera-space offset, world units; read by the rig every frame, write it freely.
    glm::vec3 offset{0.0f};
};

}  // namespace engine
