/*
 * Keeps an image's fill fraction within 0 to 1 and maps scene data to the image's fields and
 * enums. The registered member pointer lets content write fillAmount without going through the
 * setter, so Awake passes the value through it once and the getter clamps again for reads made
 * earlier.
 */
#include "engine/ui/UIImage.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/EnumField.h"

namespace engine {

void UIImage::Awake() { SetFillAmount(fillAmount); }

namespace {
// std::clamp hands NaN back, because both of its comparisons are false, hence the separate test.
// 1.5 gives 1, -0.2 gives 0 and NaN gives 0.
float ClampFill(float amount) { return std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f); }
}  // namespace

float UIImage::FillAmount() const { return ClampFill(fillAmount); }
void UIImage::SetFillAmount(float amount) { fillAmount = ClampFill(amount); }

void UIImage::Register(ComponentRegistry& registry) {
    registry.Add<UIImage>("UIImage")
        .Field("color", &UIImage::color)
        .Field("raycastTarget", &UIImage::raycastTarget)
        .Field("sprite", &UIImage::sprite)
        .Field("overrideSprite", &UIImage::overrideSprite)
        .Field("imageType", &UIImage::imageType)
        .Field("fillMethod", &UIImage::fillMethod)
        .Field("fillOrigin", &UIImage::fillOrigin)
        .Field("fillClockwise", &UIImage::fillClockwise)
        .Field("fillAmount", &UIImage::fillAmount);
}

void FieldTraits<UIImage::ImageType>::Parse(const Json& j, UIImage::ImageType& out, FieldContext& ctx) {
    // The array size is written out, so a new enumerator needs an entry here and a larger count.
    static constexpr std::array<std::pair<std::string_view, UIImage::ImageType>, 2> names{{
        {"Simple", UIImage::ImageType::Simple},
        {"Filled", UIImage::ImageType::Filled},
    }};
    ParseEnumField(j, out, ctx, names);
}

void FieldTraits<UIImage::FillMethod>::Parse(const Json& j, UIImage::FillMethod& out, FieldContext& ctx) {
    static constexpr std::array<std::pair<std::string_view, UIImage::FillMethod>, 5> names{{
        {"Horizontal", UIImage::FillMethod::Horizontal},
        {"Vertical", UIImage::FillMethod::Vertical},
        {"Radial90", UIImage::FillMethod::Radial90},
        {"Radial180", UIImage::FillMethod::Radial180},
        {"Radial360", UIImage::FillMethod::Radial360},
    }};
    ParseEnumField(j, out, ctx, names);
}

}  // namespace engine
