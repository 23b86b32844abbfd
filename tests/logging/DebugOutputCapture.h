#pragma once
// Collects what this process sends to the debugger output while it exists. OutputDebugString
// raises a continuable exception that a vectored handler sees before the system handles it.
#include <windows.h>

#include <mutex>
#include <string>

namespace kvtest {

class DebugOutputCapture
{
public:
    DebugOutputCapture() : m_handler(::AddVectoredExceptionHandler(1, &Handler)) { Instance() = this; }
    ~DebugOutputCapture()
    {
        ::RemoveVectoredExceptionHandler(m_handler);
        Instance() = nullptr;
    }
    DebugOutputCapture(const DebugOutputCapture&) = delete;
    DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

    std::string Text()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_text;
    }

private:
    static constexpr DWORD kPrint = 0x40010006;       // DBG_PRINTEXCEPTION_C
    static constexpr DWORD kPrintWide = 0x4001000A;   // DBG_PRINTEXCEPTION_WIDE_C

    static DebugOutputCapture*& Instance()
    {
        static DebugOutputCapture* instance = nullptr;
        return instance;
    }
    static LONG CALLBACK Handler(EXCEPTION_POINTERS* pointers)
    {
        const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
        DebugOutputCapture* self = Instance();
        if (self && record->NumberParameters >= 2) {
            std::lock_guard<std::mutex> hold(self->m_mutex);
            const ULONG_PTR length = record->ExceptionInformation[0];
            if (record->ExceptionCode == kPrint) {
                self->m_text.append(reinterpret_cast<const char*>(record->ExceptionInformation[1]), length ? length - 1 : 0);
            } else if (record->ExceptionCode == kPrintWide) {
                const wchar_t* wide = reinterpret_cast<const wchar_t*>(record->ExceptionInformation[1]);
                for (ULONG_PTR i = 0; i + 1 < length; ++i)
                    self->m_text += static_cast<char>(wide[i]);
            }
        }
        return EXCEPTION_CONTINUE_SEARCH;
    }

    PVOID m_handler;
    std::mutex m_mutex;
    std::string m_text;
};

} // namespace kvtest
