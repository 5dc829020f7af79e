#include "game/player/Drop.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"

namespace game {

void Drop::Start() { Invoke("Settag", kSettleSeconds); }

void Drop::Settag() {
    GetObject().SetTag("Drop");
    SetLayer(0);
}

void Drop::WaitDes() {
    GetObject().SetTag("Untagged");
    if (auto* body = GetObject().GetComponent<engine::Rigidbody>()) body->isKinematic = true;
    if (engine::Collider* c = coll.Get()) c->SetEnabled(false);
    GetScene().Destroy(GetObject(), 2.0);
}

// Scene objects carry no physics layer yet: every object is on the default
// layer 0 already, so there is nothing to change. Set it here once layers exist.
void Drop::SetLayer(int layer) { (void)layer; }

}  // namespace game
