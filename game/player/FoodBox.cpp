/*
 * Hands out new items of one kind and moves the lid and display to match whether a chef is at the
 * box. PickManager opens the lid from its trigger callbacks and calls GetOneFood for a pick, while
 * Update asks that same stack which box it is at and closes the lid when the answer is no longer
 * this one. The _open flag guards both paths, so an animation starts only when the state changes.
 */
#include "game/player/FoodBox.h"

#include <string>

#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/tween/Tween.h"
#include "game/core/GameServices.h"
#include "game/player/PickManager.h"

namespace game {

std::string FoodBox::ItemPath() const { return "Food/" + std::string(NameOf(type)); }

void FoodBox::Start() {
    // Opening shrinks the display to 0, so the rest scale has to be saved here for closing to
    // scale back to.
    if (foodobj) size = foodobj->GetTransform().LocalScale().x;
    const engine::Template& sample = Res(*this).RequireTemplate(ItemPath());
    engine::Transform* anchor = put ? &put->GetTransform() : &GetTransform();
    engine::GameObject& shown = GetScene().Instantiate(sample, anchor);
    // The sample keeps its template scale; only its placement is reset.
    shown.GetTransform().SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    shown.GetTransform().SetLocalPosition(glm::vec3(0.0f));
}

void FoodBox::Update() {
    if (!_open) return;
    // The avatar left, or it stepped into another box's trigger.
    PickManager* pm = pickManager.Get();
    // Passing null also drops the stack reference, and with _open now false the polling stops
    // until the next opening.
    if (!pm || pm->GetFoodBox() != this) SetGaizi(false, nullptr);
}

engine::GameObject* FoodBox::GetOneFood() {
    const engine::Template& food = Res(*this).RequireTemplate(ItemPath());
    engine::GameObject& item = GetScene().Instantiate(food);
    item.GetTransform().SetPosition(GetTransform().Position() + glm::vec3(0.0f, 1.0f, 0.0f));
    return &item;
}

void FoodBox::SetGaizi(bool open, PickManager* pm) {
    // BoxStay asks for open in each physics step the chef stands here; without this return the lid
    // would restart its bounce each time.
    if (open == _open) return;
    pickManager = pm;
    TweenSequence.Kill();
    if (open) {
        TweenSequence2.Kill();
        _open = true;
        if (gaizi) {
            engine::GameObject& lid = *gaizi;
            TweenSequence = engine::Sequence::Create(GetScene())
                                .Append(engine::Tween::LocalRotate(lid, glm::vec3(0, 0, 120), 0.15))
                                .Append(engine::Tween::LocalRotate(lid, glm::vec3(0, 0, 100), 0.1))
                                .Append(engine::Tween::LocalRotate(lid, glm::vec3(0, 0, 108), 0.07));
        }
        if (foodobj) engine::Tween::Scale(*foodobj, 0.0f, 0.25);
        return;
    }
    _open = false;
    if (gaizi) {
        engine::GameObject& lid = *gaizi;
        TweenSequence = engine::Sequence::Create(GetScene())
                            .Append(engine::Tween::LocalRotate(lid, glm::vec3(0, 0, 0), 0.1))
                            .Append(engine::Tween::LocalRotate(lid, glm::vec3(0, 0, 10), 0.1))
                            .Append(engine::Tween::LocalRotate(lid, glm::vec3(0, 0, 0), 0.08));
        TweenSequence2 = engine::Sequence::Create(GetScene())
                             .Append(engine::Tween::Scale(lid, 1.0f, 0.1))
                             .Append(engine::Tween::Scale(lid, glm::vec3(1.3f, 0.9f, 1.3f), 0.1))
                             .Append(engine::Tween::Scale(lid, 1.0f, 0.08));
    }
    if (foodobj) engine::Tween::Scale(*foodobj, size, 0.25);
}

}  // namespace game
