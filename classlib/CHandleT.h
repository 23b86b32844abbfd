#pragma once
// One owner for every kind of Win32 handle: the close function and the value that means
// "nothing held" (0 or INVALID_HANDLE_VALUE's -1) are template parameters, so each kind is a
// one-line alias.
#include <windows.h>
#include <wininet.h>
#include <memory>
#include <utility>

template <typename H, auto CloseFunction, INT_PTR InvalidValue = 0>
class CHandleT {
public:
    CHandleT() noexcept = default;
    explicit CHandleT(H handle) noexcept : m_h(handle) {}
    static H Invalid() noexcept { return reinterpret_cast<H>(InvalidValue); }

    CHandleT(const CHandleT&) = delete;
    CHandleT& operator=(const CHandleT&) = delete;
    CHandleT(CHandleT&& other) noexcept : m_h(other.Detach()) {}
    CHandleT& operator=(CHandleT&& other) noexcept
    {
        if (this != std::addressof(other))   // operator& is the out-parameter form
            Attach(other.Detach());
        return *this;
    }
    ~CHandleT() { Close(); }

    H Get() const noexcept { return m_h; }
    operator H() const noexcept { return m_h; }
    bool IsValid() const noexcept { return m_h != Invalid(); }
    explicit operator bool() const noexcept { return IsValid(); }

    // Closes what is held and takes over another handle.
    void Attach(H handle) noexcept
    {
        if (handle != m_h) {
            Close();
            m_h = handle;
        }
    }
    H Detach() noexcept { return std::exchange(m_h, Invalid()); }
    void Close() noexcept
    {
        const H old = std::exchange(m_h, Invalid());
        if (old != Invalid())
            CloseWith(old);
    }
    // For out-parameters: closes what is held first.
    H* operator&() noexcept
    {
        Close();
        return &m_h;
    }

private:
    static void CloseWith(H handle) noexcept { static_cast<void>(CloseFunction(handle)); }
    H m_h = Invalid();
};

using CKernelHandle = CHandleT<HANDLE, &::CloseHandle>;  // threads, events, mutexes, processes
using CFileHandle = CHandleT<HANDLE, &::CloseHandle, -1>;
using CFindHandle = CHandleT<HANDLE, &::FindClose, -1>;
using CLibraryHandle = CHandleT<HMODULE, &::FreeLibrary>;
using CInternetHandle = CHandleT<HINTERNET, &::InternetCloseHandle>;
using CRegKeyHandle = CHandleT<HKEY, &::RegCloseKey>;
using CHookHandle = CHandleT<HHOOK, &::UnhookWindowsHookEx>;
using CLocalMemory = CHandleT<HLOCAL, &::LocalFree>;    // blocks the system allocated for the caller
