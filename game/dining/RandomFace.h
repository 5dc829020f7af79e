#pragma once
// A customer's face emote: a small UI picture that floats above the
// customer's head and, by chance, shows a wanting, happy, sad or angry face.
// A successful show lasts 10 s, or until the next successful show for the
// "always" sad and angry faces. The emote is destroyed with its customer.

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"

namespace engine {
class UIImage;
struct Sprite;
}  // namespace engine

namespace game {

class RandomFace : public engine::Component {
public:
    /// Shows the chosen face through its override sprite. Template data.
    engine::Ref<engine::UIImage> faceImg;
    /// Face sets. Template data; sprites live as long as the run's resources.
    std::vector<const engine::Sprite*> happysp;
    std::vector<const engine::Sprite*> wantsp;
    std::vector<const engine::Sprite*> sadsp;
    std::vector<const engine::Sprite*> engrysp;
    /// The customer it follows; set by Init.
    engine::Ref<engine::GameObject> target;
    /// The visible part; active while a face is shown. Template data.
    engine::Ref<engine::GameObject> child;

    /// Height above the target's position the emote floats at, world units.
    static constexpr float kHeadHeight = 4.3f;
    /// Seconds a face is shown unless it stays.
    static constexpr double kShowSeconds = 10.0;

    /// Follows tar; nothing shown.
    void Init(engine::GameObject& tar);
    /// Puts the face away; also the scheduled "Hide".
    void Hide();
    /// Shows a wanting face with a chance of (range + 1) in 100, for 10 s.
    void Want(int range);
    /// Shows a happy face with a chance of (range + 1) in 100, for 10 s.
    void Happy(int range);
    /// Shows a sad face with a chance of (range + 1) in 100; for 10 s, or to stay when always.
    void Sad(int range, bool always);
    /// Shows an angry face with a chance of (range + 1) in 100; for 10 s, or to stay when always.
    void Engry(int range, bool always);

    /// Every frame: follows the target's head on the screen.
    void Update() override;

private:
    void Show(const std::vector<const engine::Sprite*>& set, int range, bool hideLater);
};

}  // namespace game
