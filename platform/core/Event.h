#pragma once
// A single-handler event, as a component's published event is: at most one handler at a time;
// assigning replaces the handler, and a handler carries an identity so that a component can
// remove "its own" handler only while it is still the installed one.

#include <cstring>
#include <functional>
#include <utility>

namespace platform {

// Identity of a handler: the object it belongs to and a name of the handler within it.
struct HandlerId {
    const void* object = nullptr;
    const char* name = nullptr;
    friend bool operator==(const HandlerId& a, const HandlerId& b)
    {
        return a.object == b.object && (a.name == b.name || (a.name && b.name && std::strcmp(a.name, b.name) == 0));
    }
};

template <typename Signature>
class Event;

template <typename R, typename... Args>
class Event<R(Args...)> {
public:
    using Function = std::function<R(Args...)>;

    Event() = default;

    void set(HandlerId id, Function fn)
    {
        m_fn = std::move(fn);
        m_id = m_fn ? id : HandlerId {};
    }
    // Anonymous handler (identity of no object).
    void set(Function fn) { set(HandlerId {}, std::move(fn)); }
    void clear()
    {
        m_fn = nullptr;
        m_id = {};
    }
    // Removes the handler only when it is the one with this identity.
    bool clearIf(HandlerId id)
    {
        if (!m_fn || !(m_id == id))
            return false;
        clear();
        return true;
    }

    bool isSet() const { return static_cast<bool>(m_fn); }
    explicit operator bool() const { return isSet(); }
    bool is(HandlerId id) const { return m_fn && m_id == id; }
    HandlerId id() const { return m_id; }
    const Function& function() const { return m_fn; }

    R operator()(Args... args) const { return m_fn(std::forward<Args>(args)...); }

private:
    Function m_fn;
    HandlerId m_id;
};

} // namespace platform
