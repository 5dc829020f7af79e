/*
 * Finds the text beside the effect and forwards rebuild requests to it; without a text a request
 * does nothing.
 */
#include "engine/ui/UIMeshEffect.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/UIText.h"

namespace engine {

UIText* UIMeshEffect::GetText() const { return GetObject().GetComponent<UIText>(); }

void UIMeshEffect::SetVerticesDirty() {
    if (UIText* text = GetText()) text->SetVerticesDirty();
}

}  // namespace engine
