#pragma once
// Registers the input component types (Joystick) and their content fields.
// Safe to call more than once.

namespace engine {

void RegisterInputComponents();

}  // namespace engine
