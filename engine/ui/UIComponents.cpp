/*
 * Binds field names used in scene content to members of the UI components, through the global
 * component registry. The strings are what scene data must spell, so renaming one changes the
 * content format, while renaming a member does not.
 */
#include "engine/ui/UIComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIShadow.h"
#include "engine/ui/UIText.h"

namespace engine {

void RegisterUIComponents() {
    // The flag is set before anything is registered, so a repeated call returns at once and adds
    // no type twice.
    static bool done = false;
    if (done) return;
    done = true;
    auto& registry = ComponentRegistry::Global();
    // "anchoredPosition" fills a holder that also records that a value was given; UIRect::Awake
    // turns it into a local position.
    registry.Add<UIRect>("UIRect")
        .Field("anchorMin", &UIRect::anchorMin)
        .Field("anchorMax", &UIRect::anchorMax)
        .Field("pivot", &UIRect::pivot)
        .Field("sizeDelta", &UIRect::sizeDelta)
        .Field("anchoredPosition", &UIRect::initialAnchoredPosition);
    registry.Add<Canvas>("Canvas")
        .Field("scaleMode", &Canvas::scaleMode)
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Field("scaleFactor", &Canvas::scaleFactor)
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Field("overrideSorting", &Canvas::overrideSorting);
    // fillAmount is private, so its address has to be taken inside a UIImage member.
    UIImage::Register(registry);
    // color and raycastTarget come from UIGraphic but are listed per type, so a new base field
    // must be added here and in UIImage::Register.
    registry.Add<UIText>("UIText")
        .Field("color", &UIText::color)
        .Field("raycastTarget", &UIText::raycastTarget)
        .Field("text", &UIText::text)
        .Field("fontSize", &UIText::fontSize)
        .Field("alignment", &UIText::alignment)
        .Field("richText", &UIText::richText)
        .Field("lineSpacing", &UIText::lineSpacing);
    registry.Add<UIButton>("UIButton")
        .Field("onClick", &UIButton::onClick)
        .Field("interactable", &UIButton::interactable);
    registry.Add<UIShadow>("UIShadow")
        .Field("effectColor", &UIShadow::effectColor)
        .Field("effectDistance", &UIShadow::effectDistance)
        .Field("useGraphicAlpha", &UIShadow::useGraphicAlpha);
}

}  // namespace engine
