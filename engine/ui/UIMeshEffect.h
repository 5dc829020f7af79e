#pragma once
// A component that rewrites the vertex list of the UI text on its object
// before it is drawn (outlines, shadows, gradients). The text calls every
// enabled effect on its object, in component order, each time it rebuilds its
// mesh; an effect sees what the previous ones made.
//
// The text rebuilds when its own content or layout changes; an effect whose
// settings change at run time calls SetVerticesDirty() so the text rebuilds.

#include <vector>

#include "engine/scene/Component.h"
#include "engine/ui/UIVertex.h"

namespace engine {

class UIText;

class UIMeshEffect : public Component {
public:
    /// Rewrites `vertices`, a triangle list in the text's local canvas units.
    /// The list is the text's own buffer: grow it in place, keep no pointer to it.
    virtual void ModifyMesh(std::vector<UIVertex>& vertices) = 0;

    /// The text on the same object, or null.
    UIText* GetText() const;
    /// Asks the text on this object to rebuild its mesh before it is next drawn.
    void SetVerticesDirty();
};

}  // namespace engine
