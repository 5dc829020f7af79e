#include "app/PageHooks.h"

// The desktop has no host page.
namespace app {
void PageFrame(engine::Runtime&) {}
void PageDetach() {}
}  // namespace app
