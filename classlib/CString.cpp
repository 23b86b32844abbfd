#include "classlib/CString.h"

#include "classlib/CInvalidArgException.h"
#include "classlib/CMemoryException.h"
#include "classlib/Format.h"
#include "classlib/ModuleState.h"
#include "classlib/Seams.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

// The characters follow the header in one heap block.
struct CString::Data {
    volatile LONG refs;   // -1: the shared empty string, never freed
    int length;
    int capacity;         // characters, terminator excluded
    int reserved;
    wchar_t* Chars() noexcept { return reinterpret_cast<wchar_t*>(this + 1); }
};

namespace {

const int kMaxLength = (INT_MAX - 64) / static_cast<int>(sizeof(wchar_t));

int CheckedLength(long long length)
{
    if (length < 0 || length > kMaxLength)
        AfxThrowMemoryException();
    return static_cast<int>(length);
}

int SafeLength(LPCWSTR text) noexcept
{
    return text ? static_cast<int>(std::min<size_t>(wcslen(text), kMaxLength)) : 0;
}

bool IsResourceId(const void* text) noexcept
{
    return text && IS_INTRESOURCE(text);
}

} // namespace

// --- storage ---------------------------------------------------------------------------------

CString::Data* CString::Nil() noexcept
{
    static struct {
        Data header;
        wchar_t terminator[2];
    } s_nil = {{-1, 0, 0, 0}, {0, 0}};
    return &s_nil.header;
}

CString::Data* CString::GetData() const noexcept
{
    return reinterpret_cast<Data*>(m_pszData) - 1;
}

CString::Data* CString::Allocate(int capacity)
{
    capacity = CheckedLength(capacity);
    const size_t bytes = sizeof(Data) + (static_cast<size_t>(capacity) + 1) * sizeof(wchar_t);
    void* block = KvSeams::AllocationAllowed(bytes) ? std::malloc(bytes) : nullptr;
    if (!block)
        AfxThrowMemoryException();
    Data* data = static_cast<Data*>(block);
    data->refs = 1;
    data->length = 0;
    data->capacity = capacity;
    data->reserved = 0;
    data->Chars()[0] = L'\0';
    return data;
}

void CString::Release(Data* data) noexcept
{
    if (data != Nil() && data->refs >= 0 && ::InterlockedDecrement(&data->refs) == 0)
        std::free(data);
}

// Takes over `data` (one reference) and drops the old block afterwards, so that the old
// characters stay readable while the new ones are built from them.
void CString::Attach(Data* data) noexcept
{
    Data* old = GetData();
    m_pszData = data->Chars();
    Release(old);
}

// Makes the block this string's own with room for `capacity` characters.
void CString::PrepareWrite(int capacity)
{
    Data* data = GetData();
    if (data->refs == 1 && data->capacity >= capacity)
        return;
    Data* copy = Allocate(std::max(capacity, data->length));
    wmemcpy(copy->Chars(), m_pszData, data->length);
    copy->length = data->length;
    copy->Chars()[data->length] = L'\0';
    Attach(copy);
}

void CString::SetLength(int length)
{
    Data* data = GetData();
    if (data == Nil())
        return;
    data->length = length;
    m_pszData[length] = L'\0';
}

void CString::Assign(LPCWSTR text, int length)
{
    if (!text || length <= 0) {
        Attach(Nil());
        return;
    }
    Data* data = Allocate(length);
    wmemcpy(data->Chars(), text, length);
    data->length = length;
    data->Chars()[length] = L'\0';
    Attach(data);
}

void CString::AssignAnsi(LPCSTR text, int length)
{
    if (IsResourceId(text)) {
        Attach(Nil());
        LoadString(LOWORD(reinterpret_cast<ULONG_PTR>(text)));
        return;
    }
    if (!text || length == 0) {
        Attach(Nil());
        return;
    }
    const int needed = ::MultiByteToWideChar(CP_THREAD_ACP, 0, text, length, nullptr, 0);
    if (needed <= 0) {
        Attach(Nil());
        return;
    }
    Data* data = Allocate(needed);
    int converted = ::MultiByteToWideChar(CP_THREAD_ACP, 0, text, length, data->Chars(), needed);
    if (length < 0 && converted > 0)
        --converted;   // the terminator was converted too
    data->length = std::max(converted, 0);
    data->Chars()[data->length] = L'\0';
    Attach(data);
}

// --- construction ----------------------------------------------------------------------------

CString::CString() noexcept : m_pszData(Nil()->Chars()) {}

CString::CString(const CString& other) noexcept : m_pszData(other.m_pszData)
{
    Data* data = GetData();
    if (data->refs >= 0)
        ::InterlockedIncrement(&data->refs);
}

CString::CString(CString&& other) noexcept : m_pszData(other.m_pszData)
{
    other.m_pszData = Nil()->Chars();
}

CString::CString(LPCWSTR text) : CString()
{
    *this = text;
}

CString::CString(LPCSTR text) : CString()
{
    AssignAnsi(text, -1);
}

CString::CString(LPCWSTR text, int length) : CString()
{
    Assign(text, length);
}

CString::CString(LPCSTR text, int length) : CString()
{
    if (length > 0)
        AssignAnsi(text, length);
}

CString::CString(wchar_t ch, int repeat) : CString()
{
    if (repeat > 0) {
        Data* data = Allocate(repeat);
        wmemset(data->Chars(), ch, repeat);
        data->length = repeat;
        data->Chars()[repeat] = L'\0';
        Attach(data);
    }
}

CString::~CString()
{
    Release(GetData());
}

CString& CString::operator=(const CString& other) noexcept
{
    if (m_pszData != other.m_pszData) {
        Data* data = other.GetData();
        if (data->refs >= 0)
            ::InterlockedIncrement(&data->refs);
        Attach(data);
    }
    return *this;
}

CString& CString::operator=(CString&& other) noexcept
{
    if (this != &other) {
        Attach(other.GetData());
        other.m_pszData = Nil()->Chars();
    }
    return *this;
}

CString& CString::operator=(LPCWSTR text)
{
    if (IsResourceId(text)) {
        Attach(Nil());
        LoadString(LOWORD(reinterpret_cast<ULONG_PTR>(text)));
    } else {
        Assign(text, SafeLength(text));
    }
    return *this;
}

CString& CString::operator=(LPCSTR text)
{
    AssignAnsi(text, -1);
    return *this;
}

CString& CString::operator=(wchar_t ch)
{
    Assign(&ch, ch ? 1 : 0);
    return *this;
}

// --- access ----------------------------------------------------------------------------------

int CString::GetLength() const noexcept
{
    return GetData()->length;
}

void CString::Empty() noexcept
{
    Attach(Nil());
}

wchar_t CString::GetAt(int index) const
{
    if (index < 0 || index > GetLength())
        AfxThrowInvalidArgException();
    return m_pszData[index];
}

void CString::SetAt(int index, wchar_t ch)
{
    if (index < 0 || index >= GetLength())
        AfxThrowInvalidArgException();
    PrepareWrite(GetLength());
    m_pszData[index] = ch;
}

void CString::SetString(LPCWSTR text, int length)
{
    Assign(text, length);
}

// --- concatenation ---------------------------------------------------------------------------

void CString::Append(LPCWSTR text, int length)
{
    if (!text || length <= 0)
        return;
    Data* data = GetData();
    const int oldLength = data->length;
    const int newLength = CheckedLength(static_cast<long long>(oldLength) + length);
    if (data->refs == 1 && data->capacity >= newLength) {
        wmemmove(m_pszData + oldLength, text, length);
        SetLength(newLength);
        return;
    }
    // Grow by half again so that repeated appends stay linear.
    long long capacity = newLength;
    if (data->refs == 1)
        capacity = std::max<long long>(capacity, data->capacity + data->capacity / 2);
    Data* grown = Allocate(static_cast<int>(std::min<long long>(capacity, kMaxLength)));
    wmemcpy(grown->Chars(), m_pszData, oldLength);
    wmemcpy(grown->Chars() + oldLength, text, length);
    grown->length = newLength;
    grown->Chars()[newLength] = L'\0';
    Attach(grown);
}

void CString::Append(LPCWSTR text)
{
    Append(text, SafeLength(text));
}

void CString::AppendChar(wchar_t ch)
{
    Append(&ch, 1);
}

CString& CString::operator+=(const CString& text)
{
    if (IsEmpty())
        *this = text;
    else
        Append(text.m_pszData, text.GetLength());
    return *this;
}

CString& CString::operator+=(LPCWSTR text)
{
    Append(text);
    return *this;
}

CString& CString::operator+=(LPCSTR text)
{
    return *this += CString(text);
}

CString& CString::operator+=(wchar_t ch)
{
    AppendChar(ch);
    return *this;
}

namespace {

template <typename Right>
CString Joined(CString left, const Right& right)
{
    left += right;
    return left;
}

} // namespace

CString operator+(const CString& left, const CString& right)
{
    return Joined(left, right);
}

CString operator+(const CString& left, LPCWSTR right)
{
    return Joined(left, right);
}

CString operator+(LPCWSTR left, const CString& right)
{
    return Joined(CString(left), right);
}

CString operator+(const CString& left, wchar_t right)
{
    return Joined(left, right);
}

CString operator+(wchar_t left, const CString& right)
{
    return Joined(CString(left, 1), right);
}

// --- comparison ------------------------------------------------------------------------------

int CString::Compare(LPCWSTR text) const
{
    return wcscmp(m_pszData, text ? text : L"");
}

int CString::CompareNoCase(LPCWSTR text) const
{
    return _wcsicmp(m_pszData, text ? text : L"");
}

// --- formatting ------------------------------------------------------------------------------

void CString::FormatV(LPCWSTR format, va_list args)
{
    const int needed = KvFormatting::CountV(format, args);
    if (needed <= 0) {
        Empty();
        return;
    }
    Data* data = Allocate(needed);
    const int written = KvFormatting::IntoV(data->Chars(), static_cast<size_t>(needed) + 1, format, args);
    data->length = written;
    data->Chars()[written] = L'\0';
    Attach(data);
}

void CString::AppendFormatV(LPCWSTR format, va_list args)
{
    CString text;
    text.FormatV(format, args);
    *this += text;
}

void CString::FormatArgs(LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormatArgs(LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    AppendFormatV(format, args);
    va_end(args);
}

CString CString::LoadFormat(UINT formatId)
{
    CString format;
    if (!format.LoadString(formatId))
        AfxThrowInvalidArgException();
    return format;
}

// --- resources -------------------------------------------------------------------------------

BOOL CString::LoadString(UINT id)
{
    return LoadString(AfxGetResourceHandle(), id);
}

BOOL CString::LoadString(HINSTANCE module, UINT id)
{
    // Strings live in blocks of 16, each entry a length word and that many characters;
    // the resource is read in place, so a text of any length loads whole.
    if (!module)
        return FALSE;
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW((LOWORD(id) >> 4) + 1), MAKEINTRESOURCEW(6));
    if (!resource)
        return FALSE;
    const DWORD size = ::SizeofResource(module, resource);
    HGLOBAL loaded = ::LoadResource(module, resource);
    const WORD* entry = loaded ? static_cast<const WORD*>(::LockResource(loaded)) : nullptr;
    if (!entry)
        return FALSE;
    const WORD* const end = entry + size / sizeof(WORD);
    for (UINT i = 0; i < (id & 15); ++i) {
        if (entry >= end)
            return FALSE;
        entry += 1 + *entry;
    }
    if (entry >= end || *entry == 0 || entry + 1 + *entry > end)
        return FALSE;
    Assign(reinterpret_cast<LPCWSTR>(entry + 1), *entry);
    return TRUE;
}

// --- searching -------------------------------------------------------------------------------

int CString::Find(wchar_t ch, int start) const
{
    const int length = GetLength();
    if (start < 0)
        start = 0;
    if (start >= length)
        return -1;
    const wchar_t* found = wmemchr(m_pszData + start, ch, length - start);
    return found ? static_cast<int>(found - m_pszData) : -1;
}

int CString::Find(LPCWSTR sub, int start) const
{
    if (!sub)
        return -1;
    if (start < 0)
        start = 0;
    if (start > GetLength())
        return -1;
    if (!*sub)
        return start;
    const wchar_t* found = wcsstr(m_pszData + start, sub);
    return found ? static_cast<int>(found - m_pszData) : -1;
}

int CString::ReverseFind(wchar_t ch) const
{
    for (int i = GetLength() - 1; i >= 0; --i) {
        if (m_pszData[i] == ch)
            return i;
    }
    return -1;
}

int CString::FindOneOf(LPCWSTR set) const
{
    if (!set)
        return -1;
    const wchar_t* found = wcspbrk(m_pszData, set);
    return found ? static_cast<int>(found - m_pszData) : -1;
}

// --- extraction ------------------------------------------------------------------------------

CString CString::Mid(int first) const
{
    return Mid(first, GetLength() - first);
}

CString CString::Mid(int first, int count) const
{
    const int length = GetLength();
    if (first < 0)
        first = 0;
    if (count < 0)
        count = 0;
    if (first > length)
        first = length;
    if (count > length - first)
        count = length - first;
    if (first == 0 && count == length)
        return *this;
    return CString(m_pszData + first, count);
}

CString CString::Left(int count) const
{
    return Mid(0, count);
}

CString CString::Right(int count) const
{
    const int length = GetLength();
    if (count < 0)
        count = 0;
    if (count >= length)
        return *this;
    return CString(m_pszData + length - count, count);
}

CString CString::SpanIncluding(LPCWSTR set) const
{
    return Left(set ? static_cast<int>(wcsspn(m_pszData, set)) : 0);
}

CString CString::SpanExcluding(LPCWSTR set) const
{
    return Left(set ? static_cast<int>(wcscspn(m_pszData, set)) : GetLength());
}

CString CString::Tokenize(LPCWSTR tokens, int& start) const
{
    const int length = GetLength();
    if (start >= 0 && start < length) {
        if (!tokens || !*tokens) {
            // No separators: the rest is the one token (and the next call ends).
            CString rest = Mid(start);
            start = length;
            return rest;
        }
        const int from = start + static_cast<int>(wcsspn(m_pszData + start, tokens));
        if (from < length) {
            const int count = static_cast<int>(wcscspn(m_pszData + from, tokens));
            start = from + count + 1;
            return Mid(from, count);
        }
    }
    start = -1;
    return CString();
}

// --- changes ---------------------------------------------------------------------------------

namespace {

bool IsSpace(wchar_t ch) { return iswspace(ch) != 0; }

} // namespace

template <typename Pred>
static int TrimmedEnd(LPCWSTR text, int length, Pred pred)
{
    while (length > 0 && pred(text[length - 1]))
        --length;
    return length;
}

template <typename Pred>
static int TrimmedStart(LPCWSTR text, int length, Pred pred)
{
    int first = 0;
    while (first < length && pred(text[first]))
        ++first;
    return first;
}

CString& CString::TrimRight()
{
    const int end = TrimmedEnd(m_pszData, GetLength(), IsSpace);
    if (end < GetLength()) {
        PrepareWrite(end);
        SetLength(end);
    }
    return *this;
}

CString& CString::TrimRight(wchar_t ch)
{
    const int end = TrimmedEnd(m_pszData, GetLength(), [ch](wchar_t c) { return c == ch; });
    if (end < GetLength()) {
        PrepareWrite(end);
        SetLength(end);
    }
    return *this;
}

CString& CString::TrimRight(LPCWSTR set)
{
    if (!set)
        return *this;
    const int end = TrimmedEnd(m_pszData, GetLength(), [set](wchar_t c) { return c && wcschr(set, c); });
    if (end < GetLength()) {
        PrepareWrite(end);
        SetLength(end);
    }
    return *this;
}

CString& CString::TrimLeft()
{
    return Delete(0, TrimmedStart(m_pszData, GetLength(), IsSpace)), *this;
}

CString& CString::TrimLeft(wchar_t ch)
{
    return Delete(0, TrimmedStart(m_pszData, GetLength(), [ch](wchar_t c) { return c == ch; })), *this;
}

CString& CString::TrimLeft(LPCWSTR set)
{
    if (!set)
        return *this;
    const int first = TrimmedStart(m_pszData, GetLength(), [set](wchar_t c) { return c && wcschr(set, c); });
    Delete(0, first);
    return *this;
}

CString& CString::Trim()
{
    return TrimRight().TrimLeft();
}

CString& CString::Trim(wchar_t ch)
{
    return TrimRight(ch).TrimLeft(ch);
}

CString& CString::Trim(LPCWSTR set)
{
    return TrimRight(set).TrimLeft(set);
}

CString& CString::MakeUpper()
{
    if (!IsEmpty()) {
        PrepareWrite(GetLength());
        ::CharUpperBuffW(m_pszData, GetLength());
    }
    return *this;
}

CString& CString::MakeLower()
{
    if (!IsEmpty()) {
        PrepareWrite(GetLength());
        ::CharLowerBuffW(m_pszData, GetLength());
    }
    return *this;
}

CString& CString::MakeReverse()
{
    if (GetLength() > 1) {
        PrepareWrite(GetLength());
        std::reverse(m_pszData, m_pszData + GetLength());
    }
    return *this;
}

int CString::Replace(wchar_t oldCh, wchar_t newCh)
{
    if (oldCh == newCh)
        return 0;
    const int length = GetLength();
    const int count = static_cast<int>(std::count(m_pszData, m_pszData + length, oldCh));
    if (count > 0) {
        PrepareWrite(length);
        std::replace(m_pszData, m_pszData + length, oldCh, newCh);
    }
    return count;
}

int CString::Replace(LPCWSTR oldText, LPCWSTR newText)
{
    const int oldLength = SafeLength(oldText);
    if (oldLength == 0)
        return 0;
    if (!newText)
        newText = L"";
    const int newLength = SafeLength(newText);

    int count = 0;
    for (const wchar_t* p = wcsstr(m_pszData, oldText); p; p = wcsstr(p + oldLength, oldText))
        ++count;
    if (count == 0)
        return 0;

    // Built into a new block: newText may point into this string.
    const int length = GetLength();
    const int total = CheckedLength(length + static_cast<long long>(count) * (newLength - oldLength));
    Data* data = Allocate(total);
    wchar_t* out = data->Chars();
    const wchar_t* in = m_pszData;
    for (const wchar_t* p = wcsstr(in, oldText); p; p = wcsstr(in, oldText)) {
        out = wmemcpy(out, in, p - in) + (p - in);
        out = wmemcpy(out, newText, newLength) + newLength;
        in = p + oldLength;
    }
    const int tail = length - static_cast<int>(in - m_pszData);
    out = wmemcpy(out, in, tail) + tail;
    *out = L'\0';
    data->length = total;
    Attach(data);
    return count;
}

int CString::Remove(wchar_t ch)
{
    const int length = GetLength();
    const int count = static_cast<int>(std::count(m_pszData, m_pszData + length, ch));
    if (count > 0) {
        PrepareWrite(length);
        std::remove(m_pszData, m_pszData + length, ch);
        SetLength(length - count);
    }
    return count;
}

int CString::Insert(int index, wchar_t ch)
{
    const wchar_t text[2] = {ch, L'\0'};
    return Insert(index, text);
}

int CString::Insert(int index, LPCWSTR text)
{
    const int length = GetLength();
    const int count = SafeLength(text);
    if (count == 0)
        return length;
    index = std::max(0, std::min(index, length));
    const int total = CheckedLength(static_cast<long long>(length) + count);
    Data* data = Allocate(total);
    wmemcpy(data->Chars(), m_pszData, index);
    wmemcpy(data->Chars() + index, text, count);
    wmemcpy(data->Chars() + index + count, m_pszData + index, length - index);
    data->length = total;
    data->Chars()[total] = L'\0';
    Attach(data);
    return total;
}

int CString::Delete(int index, int count)
{
    const int length = GetLength();
    if (index < 0)
        index = 0;
    if (count > length - index)
        count = length - index;
    if (count > 0) {
        PrepareWrite(length);
        wmemmove(m_pszData + index, m_pszData + index + count, length - index - count);
        SetLength(length - count);
    }
    return GetLength();
}

// --- buffer access ---------------------------------------------------------------------------

LPWSTR CString::GetBuffer()
{
    PrepareWrite(GetLength());
    return m_pszData;
}

LPWSTR CString::GetBuffer(int minLength)
{
    if (minLength < 0)
        AfxThrowInvalidArgException();
    PrepareWrite(std::max(minLength, GetLength()));
    return m_pszData;
}

LPWSTR CString::GetBufferSetLength(int length)
{
    GetBuffer(length);
    SetLength(length);
    return m_pszData;
}

void CString::ReleaseBuffer(int newLength)
{
    Data* data = GetData();
    if (data == Nil())
        return;
    if (newLength < 0)
        newLength = static_cast<int>(wcsnlen(m_pszData, data->capacity));
    newLength = std::min(newLength, data->capacity);
    if (data->refs != 1)
        Assign(m_pszData, newLength);   // copied while the buffer was out: keep the copy intact
    else
        SetLength(newLength);
}

void CString::Preallocate(int length)
{
    PrepareWrite(std::max(length, GetLength()));
}

void CString::FreeExtra()
{
    Data* data = GetData();
    if (data != Nil() && data->capacity > data->length)
        Assign(m_pszData, data->length);
}

BSTR CString::AllocSysString() const
{
    BSTR text = ::SysAllocStringLen(m_pszData, static_cast<UINT>(GetLength()));
    if (!text)
        AfxThrowMemoryException();
    return text;
}
