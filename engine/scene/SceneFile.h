#pragma once
// Scene and template files: JSON descriptions of object trees.
//
//   {"name": "Player", "id": "player", "tag": "Player", "active": true,
//    "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//    "visual": {"shape": "capsule", "size": [0.6, 1.8, 0.6], "color": "#f2c94c"},
//    "components": [{"type": "PickManager", "最多徒手搬运": 12, "hand": "hand"}],
//    "children": [{"name": "Hand", "id": "hand", "position": [0, 1, 0.5]}]}
//
// An object may instead name a template ("template": "Others/waiting") and
// override its name, id, tag, active flag, placement, and fields of the root's
// components ("override": {"LinkDesk": {"index": 2}}). Object references are
// the "id" of an object in the same file. Every problem is a ContentError
// that names the file, the object and the field.
//
// Composition:
//   - "params": {"length": 12} on an instance sets parameters the template
//     declares ("params" at its root, with defaults); in such a template a
//     string "=expression" is worked out from them (numbers, names, + - * /,
//     brackets; "=look.wall" reads a member). A scene may declare "params"
//     too: its own expressions use them, and they reach every template it
//     places that declares a parameter of the same name, also through the
//     templates in between. An instance's own values win.
//   - "edit": {"Walls/West0": {"position": [..], "override": {...}}} changes
//     objects inside an instance by their path of names; an "id" given there
//     belongs to the file that places the instance.
//   - A group template ({"params": ..., "objects": [...]}) places several
//     root objects with one entry, which takes only "params" and "edit".
//   - Numeric fields with a range (FieldRanges) refuse values outside it.

#include <string>
#include <vector>

#include "engine/scene/FieldTraits.h"

namespace engine {

class Scene;
class Resources;
class Template;
class GameObject;
class Transform;

namespace SceneFile {

/// Builds the objects of a scene file into `scene` (throws ContentError).
void LoadScene(Scene& scene, const Json& sceneJson, const std::string& file, Resources& resources);
/// Instantiates a template (throws ContentError); Awake runs before it returns.
GameObject& Instantiate(Scene& scene, const Template& tmpl, Transform* parent, Resources* resources);

}  // namespace SceneFile

}  // namespace engine
