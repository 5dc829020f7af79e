#pragma once
// Registers the camera component types (Camera, FollowCamera, CameraOffset)
// and their content fields. Safe to call more than once.

namespace engine {

void RegisterCameraComponents();

}  // namespace engine
