#pragma once
// The bounds of one XML request, read from the settings when a request starts: how long it may
// take in all, and how large an answer may be before it is parsed.
#include <windows.h>

struct KvXmlLimits
{
    DWORD timeoutMs;            // "Timeout" of section Internet_Settings, default 20000
    ULONGLONG maxAnswerBytes;   // "xml_max_answer_bytes" of section main, default 16 MiB
};

constexpr DWORD kDefaultXmlTimeoutMs = 20000;
constexpr ULONGLONG kDefaultMaxXmlAnswerBytes = 16ull << 20;
constexpr ULONGLONG kLargestXmlAnswerBytes = 0x7ffffffe;   // whatever the setting says

// A value that is not a positive number gives the default; the answer bound is at most
// kLargestXmlAnswerBytes.
KvXmlLimits GetXmlLimits();

// Fixed limits instead of the settings (tests); NULL reads the settings again.
void OverrideXmlLimits(const KvXmlLimits* limits);

// The failures of a request that broke a bound.
// HRESULT_FROM_WIN32 (ERROR_INTERNET_TIMEOUT) and (ERROR_FILE_TOO_LARGE).
constexpr HRESULT kXmlTimeoutResult = static_cast<HRESULT>(0x80072EE2);
constexpr HRESULT kXmlTooLargeResult = static_cast<HRESULT>(0x800700DF);
