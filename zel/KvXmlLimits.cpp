/*
 * Supplies the time and size bounds of an XML request, taken from the settings on each call unless
 * a fixed override is in force.
 */
#include "zel/KvXmlLimits.h"

#include "classlib/classlib.h"
#include "zel/KvSettings.h"

#include <algorithm>

namespace {

bool g_overridden = false;
KvXmlLimits g_override = {kDefaultXmlTimeoutMs, kDefaultMaxXmlAnswerBytes};

ULONGLONG PositiveSetting(LPCWSTR section, LPCWSTR key, ULONGLONG defaultValue)
{
    const CString text = KvReadSetting(section, key, L"");
    const long long value = _wtoi64(text);
    // _wtoi64 gives 0 for text without leading digits, so a missing key, "abc", "0" and "-5" end
    // up at the default.
    return value > 0 ? static_cast<ULONGLONG>(value) : defaultValue;
}

} // namespace

KvXmlLimits GetXmlLimits()
{
    if (g_overridden)
        return g_override;
    KvXmlLimits limits;
    const ULONGLONG timeout = PositiveSetting(L"Internet_Settings", L"Timeout", kDefaultXmlTimeoutMs);
    // MAXDWORD is INFINITE to Windows waits, so the cap stays one below it: 5000000000 becomes
    // 4294967294.
    limits.timeoutMs = timeout > MAXDWORD - 1 ? MAXDWORD - 1 : static_cast<DWORD>(timeout);
    // The parsers take the size of a body as an int.
    const ULONGLONG answer = PositiveSetting(L"main", L"xml_max_answer_bytes", kDefaultMaxXmlAnswerBytes);
    limits.maxAnswerBytes = std::min<ULONGLONG>(answer, kLargestXmlAnswerBytes);
    return limits;
}

void OverrideXmlLimits(const KvXmlLimits* limits)
{
    g_overridden = limits != nullptr;
    // The struct is copied, so the caller's object need not outlive the call.
    if (limits)
        g_override = *limits;
}
