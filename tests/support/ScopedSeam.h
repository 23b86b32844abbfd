#pragma once
// Sets a seam for as long as it lives and undoes it at scope exit, so that a test that stops
// early (a failed ASSERT, an exception) leaves no hook behind that captures its dead locals.
//
//     ScopedSeam box(KvSeams::SetMessageBoxHook, [&](HWND, LPCWSTR, LPCWSTR, UINT) { ... });
//
// A setter that answers with the hook it replaced gets that one back; a setter without answer
// gets its empty value (its default) back, or the value given as the third argument.
#include <functional>
#include <utility>

class ScopedSeam
{
    // Keeps the hook's type to the setter's: a lambda converts, it is not deduced from.
    template <class T>
    struct Exactly { using type = T; };

public:
    template <class Hook>
    ScopedSeam(Hook (*set)(Hook), typename Exactly<Hook>::type hook)
    {
        Hook previous = set(std::move(hook));
        m_undo = [set, previous] { set(previous); };
    }

    template <class Hook>
    ScopedSeam(void (*set)(Hook), typename Exactly<Hook>::type hook,
               typename Exactly<Hook>::type restore = Hook())
        : m_undo([set, restore] { set(restore); })
    {
        set(std::move(hook));
    }

    ~ScopedSeam() { m_undo(); }

    ScopedSeam(const ScopedSeam&) = delete;
    ScopedSeam& operator=(const ScopedSeam&) = delete;

private:
    std::function<void()> m_undo;
};
