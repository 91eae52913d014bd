#pragma once
// A single-handler event, as a component's published event is: at most one handler at a time;
// assigning replaces the handler. set() returns a token for the handler it installs, so that a
// component can remove "its own" handler only while it is still the installed one.

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

namespace platform {

// Identity of one installed handler. Tokens are unique in the process: one handed out by one
// event never matches the handler of another. A default token stands for no handler.
class HandlerToken {
public:
    HandlerToken() = default;
    friend bool operator==(HandlerToken, HandlerToken) = default;

private:
    template <typename Signature>
    friend class Event;
    static HandlerToken next()
    {
        static std::atomic<std::uint64_t> last{0};
        return HandlerToken(++last);
    }
    explicit HandlerToken(std::uint64_t value)
        : m_value(value)
    {
    }
    std::uint64_t m_value = 0;
};

template <typename Signature>
class Event;

template <typename R, typename... Args>
class Event<R(Args...)> {
public:
    using Function = std::function<R(Args...)>;

    Event() = default;

    // Installs the handler; its token, or the default token when fn is empty.
    HandlerToken set(Function fn)
    {
        m_fn = std::move(fn);
        m_token = m_fn ? HandlerToken::next() : HandlerToken{};
        return m_token;
    }
    void clear()
    {
        m_fn = nullptr;
        m_token = {};
    }
    // Removes the handler only when it is the one this token was returned for.
    bool clearIf(HandlerToken token)
    {
        if (!is(token))
            return false;
        clear();
        return true;
    }

    bool isSet() const { return static_cast<bool>(m_fn); }
    explicit operator bool() const { return isSet(); }
    bool is(HandlerToken token) const { return m_fn && m_token == token; }
    const Function& function() const { return m_fn; }

    R operator()(Args... args) const { return m_fn(std::forward<Args>(args)...); }

private:
    Function m_fn;
    HandlerToken m_token;
};

} // namespace platform
