#pragma once
// One shared pool of scratch lists per element type. Lists come back empty
// but keep their capacity, so a warmed-up caller borrows and returns without
// allocating. The pool lives for the whole run and only grows: it holds as
// many lists as were ever borrowed at the same time.
//
//   auto& vertices = Kiv::ListPool<engine::UIVertex>::Get();
//   ... fill and use ...
//   Kiv::ListPool<engine::UIVertex>::Release(vertices);

#include <vector>

#include "game/util/ObjectPool.h"

namespace Kiv {

template <class E>
class ListPool {
public:
    ListPool() = delete;

    /// An empty list, reused when one is waiting; valid until released.
    static std::vector<E>& Get() { return m_ListPool().Get(); }
    /// Empties the list (keeping its capacity) and keeps it for the next Get.
    static void Release(std::vector<E>& toRelease) { m_ListPool().Release(toRelease); }

    /// The shared pool, made on first use (exposed for its counts).
    static ObjectPool<std::vector<E>>& m_ListPool() {
        static ObjectPool<std::vector<E>> pool({}, [](std::vector<E>& list) { list.clear(); });
        return pool;
    }
};

}  // namespace Kiv
