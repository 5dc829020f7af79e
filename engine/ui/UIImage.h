#pragma once
// A UI picture: a sprite (data: colour, shape, label; see Sprite.h) tinted by
// the graphic's colour, optionally drawn only in part ("filled"): a progress
// ring is a Radial360 fill whose amount is the progress, a pad's payment bar
// a Horizontal one.
//
// Fill origins, as the front-end reads them: Horizontal 0 = left, 1 = right;
// Vertical 0 = bottom, 1 = top; Radial90 0..3 = the lower-left, upper-left,
// upper-right, lower-right corner; Radial180 and Radial360 0..3 = bottom,
// left, top, right. Radial fills sweep clockwise unless `fillClockwise` is off.

#include <array>

#include "engine/scene/FieldTraits.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UIGraphic.h"

namespace engine {

class ComponentRegistry;

class UIImage : public UIGraphic {
public:
    enum class ImageType { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

    /// The picture; null draws a plain rectangle of `color`. Owned by Resources.
    const Sprite* sprite = nullptr;
    /// Shown instead of `sprite` while set (a face emote's current face).
    const Sprite* overrideSprite = nullptr;
    /// Content field "imageType" ("type" names the component in scene files).
    ImageType imageType = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;

    /// Clamps a fill amount given by content.
    void Awake() override;

    /// The sprite drawn: the override when set, else `sprite`.
    const Sprite* ActiveSprite() const { return overrideSprite ? overrideSprite : sprite; }
    /// Fraction drawn when filled, 0..1 (content values outside are clamped too).
    float FillAmount() const;
    /// Sets the fraction, clamped to 0..1 (not a number: 0).
    void SetFillAmount(float amount);

    /// Registers the type and its content fields (called by RegisterUIComponents).
    static void Register(ComponentRegistry& registry);

private:
    float fillAmount = 1.0f;
};

template <>
struct FieldTraits<UIImage::ImageType> {
    static const char* Name() { return "image type"; }
    static void Parse(const Json& j, UIImage::ImageType& out, FieldContext& ctx);
};

template <>
struct FieldTraits<UIImage::FillMethod> {
    static const char* Name() { return "fill method"; }
    static void Parse(const Json& j, UIImage::FillMethod& out, FieldContext& ctx);
};

}  // namespace engine
