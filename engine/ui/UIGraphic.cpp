/*
 * Finds a graphic's root canvas by asking Canvas about its object.
 */
#include "engine/ui/UIGraphic.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

Canvas* UIGraphic::GetCanvas() const { return Canvas::RootCanvasOf(GetObject()); }

}  // namespace engine
