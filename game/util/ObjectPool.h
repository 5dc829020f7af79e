#pragma once
// A stack of released objects of one type, handed out again before new ones
// are made, so code that needs a scratch object per call (mesh rebuilds) stops
// allocating once warmed up.
//
// The pool owns every object it ever created: `Get` lends one out, `Release`
// takes it back. A borrowed object stays valid until it is released and the
// pool hands it out again, or until the pool is destroyed. Identity is the
// object's address, which is what the double-release check compares.
//
// Main thread only; not synchronised.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace Kiv {

template <class T>
class ObjectPool {
public:
    /// Callback run on an element as it is handed out or returned; may be empty.
    using Action = std::function<void(T&)>;

    /// Logged when an element comes back that already sits in the pool.
    static constexpr const char* kDoubleReleaseMessage =
        "Internal error. Trying to destroy object that is already released to pool.";

    /// An empty pool; either callback may be empty.
    explicit ObjectPool(Action actionOnGet = {}, Action actionOnRelease = {})
        : m_ActionOnGet(std::move(actionOnGet)), m_ActionOnRelease(std::move(actionOnRelease)) {}
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    /// Number of elements this pool ever created.
    std::int32_t countAll = 0;
    /// Elements handed out and not yet returned.
    std::int32_t countActive() const { return countAll - countInactive(); }
    /// Elements waiting in the pool.
    std::int32_t countInactive() const { return static_cast<std::int32_t>(m_Stack.size()); }

    /// The most recently released element, or a new one; valid until released.
    T& Get() {
        T* element;
        if (!m_Stack.empty()) {
            element = m_Stack.back();
            m_Stack.pop_back();
        } else {
            m_Owned.push_back(std::make_unique<T>());
            element = m_Owned.back().get();
            ++countAll;
        }
        if (m_ActionOnGet) m_ActionOnGet(*element);
        return *element;
    }

    /// Gives back an element from Get. An element that is already in the pool
    /// (released twice) or that this pool never made is reported and ignored:
    /// keeping it would hand one object to two borrowers, or lend out one the
    /// pool does not own.
    void Release(T& element) {
        if (std::find(m_Stack.begin(), m_Stack.end(), &element) != m_Stack.end()) {
            std::fprintf(stderr, "%s\n", kDoubleReleaseMessage);
            return;
        }
        if (!Owns(element)) {
            std::fprintf(stderr, "Internal error. Trying to release an object to a pool that did not create it.\n");
            return;
        }
        if (m_ActionOnRelease) m_ActionOnRelease(element);
        m_Stack.push_back(&element);
    }

private:
    bool Owns(const T& element) const {
        return std::any_of(m_Owned.begin(), m_Owned.end(), [&](const auto& owned) { return owned.get() == &element; });
    }

    std::vector<T*> m_Stack;  ///< released elements, top at the back
    Action m_ActionOnGet;
    Action m_ActionOnRelease;
    std::vector<std::unique_ptr<T>> m_Owned;  ///< every element ever created
};

}  // namespace Kiv
