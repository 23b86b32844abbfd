/*
 * Holds a process-wide list of values and overwrites their occurrences in text with asterisks,
 * keeping the text's length. Add and Remove change the list under the exclusive lock and keep
 * s_count in step, and the masking functions read that count first to return early when nothing is
 * held. The CString forms go through MaskInPlace to the buffer forms, which do the work.
 */
#include "logging/C_BasicLog_Secrets.h"

#include "classlib/CSrwGuard.h"
#include "classlib/CString.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct HeldValue
{
    std::wstring text;
    // Two Add calls with the same text make one entry with 2 holders and raise s_count by 2; the
    // entry goes with the second Remove.
    int holders;
};

// Readers (every logged message) share the lock; only adding and removing take it alone.
struct Registry
{
    SRWLOCK lock = SRWLOCK_INIT;
    std::vector<HeldValue> values;
};

Registry& TheRegistry()
{
    // Never destroyed: lines are still written while the module's other statics go.
    static Registry* const registry = new Registry;
    return *registry;
}

// Add and Remove share this test, so a value too short to be added is also ignored when it is
// removed.
bool IsTaken(const CString& value)
{
    return value.GetLength() >= C_BasicLog_Secrets::kMinChars;
}

} // namespace

std::atomic<int> C_BasicLog_Secrets::s_count{0};

void C_BasicLog_Secrets::Add(const CString& value)
{
    if (!IsTaken(value))
        return;
    Registry& registry = TheRegistry();
    const std::wstring text(value.GetString(), static_cast<size_t>(value.GetLength()));
    CSrwExclusiveGuard lock(registry.lock);
    bool found = false;
    for (HeldValue& held : registry.values) {
        if (held.text == text) {
            ++held.holders;
            found = true;
            break;
        }
    }
    if (!found)
        registry.values.push_back({text, 1});
    s_count.fetch_add(1, std::memory_order_release);
}

void C_BasicLog_Secrets::Remove(const CString& value)
{
    if (!IsTaken(value))
        return;
    Registry& registry = TheRegistry();
    const std::wstring text(value.GetString(), static_cast<size_t>(value.GetLength()));
    CSrwExclusiveGuard lock(registry.lock);
    for (size_t i = 0; i < registry.values.size(); ++i) {
        // A value that is not in the list changes neither the list nor the count.
        if (registry.values[i].text != text)
            continue;
        if (--registry.values[i].holders == 0)
            registry.values.erase(registry.values.begin() + static_cast<std::ptrdiff_t>(i));
        s_count.fetch_sub(1, std::memory_order_release);
        return;
    }
}

void C_BasicLog_Secrets::Mask(wchar_t* text, size_t length)
{
    if (!text || length == 0 || !Any())
        return;
    Registry& registry = TheRegistry();
    const std::wstring_view view(text, length);
    CSrwSharedGuard lock(registry.lock);
    // The view looks at the same buffer that is being overwritten, so later values are searched in
    // text already masked for earlier ones.
    for (const HeldValue& held : registry.values)
        for (size_t at = view.find(held.text); at != std::wstring_view::npos; at = view.find(held.text, at + held.text.size()))
            std::fill(text + at, text + at + held.text.size(), L'*');
}

namespace {

void MaskInPlace(CString& text, void (*mask)(wchar_t*, size_t))
{
    if (!C_BasicLog_Secrets::Any() || text.IsEmpty())
        return;
    const int length = text.GetLength();
    mask(text.GetBuffer(length), static_cast<size_t>(length));
    // The length is passed explicitly, so the text keeps its full length even with a null
    // character inside it.
    text.ReleaseBuffer(length);
}

} // namespace

void C_BasicLog_Secrets::Mask(CString& text)
{
    MaskInPlace(text, static_cast<void (*)(wchar_t*, size_t)>(&Mask));
}

namespace {

// The longest end of the text that a start of the value could be, shorter than the value.
size_t CutStart(const wchar_t* text, size_t length, const std::wstring& value)
{
    // Whole values are already masked, so the search starts one character short of the value. For
    // the value "abcdef" and a text ending in "xxabc", 5 and 4 characters fail and 3 match.
    for (size_t count = std::min(length, value.size() - 1); count > 0; --count) {
        const wchar_t* const end = text + length - count;
        size_t i = 0;
        while (i < count && (end[i] == value[i] || end[i] == L'*'))
            ++i;
        if (i == count)
            return count;
    }
    return 0;
}

} // namespace

void C_BasicLog_Secrets::MaskCut(wchar_t* text, size_t length)
{
    if (!text || length == 0 || !Any())
        return;
    // Mask takes and leaves the shared lock itself. It must run before the guard below, because an
    // SRW lock may not be acquired recursively.
    Mask(text, length);
    Registry& registry = TheRegistry();
    CSrwSharedGuard lock(registry.lock);
    for (const HeldValue& held : registry.values) {
        const size_t count = CutStart(text, length, held.text);
        std::fill(text + length - count, text + length, L'*');
    }
}

void C_BasicLog_Secrets::MaskCut(CString& text)
{
    MaskInPlace(text, static_cast<void (*)(wchar_t*, size_t)>(&MaskCut));
}
