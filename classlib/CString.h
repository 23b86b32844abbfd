#pragma once
// Reference-counted, copy-on-write UTF-16 string with MFC's CString interface.
#include <windows.h>
#include <oleauto.h>
#include <cstdarg>
#include <type_traits>
#include "classlib/FormatCheck.h"

// A class object passed through "..." would reach printf as garbage: make that an error.
// Pass (LPCWSTR)text or text.GetString() to C-style variadic functions.
#pragma GCC diagnostic error "-Wconditionally-supported"

class CString {
public:
    CString() noexcept;
    CString(const CString& other) noexcept;
    CString(CString&& other) noexcept;
    CString(LPCWSTR text);                 // NULL: empty; a value below 0x10000: string resource id
    CString(LPCSTR text);                  // converted from the thread's ANSI code page
    CString(LPCWSTR text, int length);
    CString(LPCSTR text, int length);
    explicit CString(wchar_t ch, int repeat = 1);
    ~CString();

    CString& operator=(const CString& other) noexcept;
    CString& operator=(CString&& other) noexcept;
    CString& operator=(LPCWSTR text);
    CString& operator=(LPCSTR text);
    CString& operator=(wchar_t ch);

    // Access
    int GetLength() const noexcept;
    BOOL IsEmpty() const noexcept { return GetLength() == 0; }
    void Empty() noexcept;
    LPCWSTR GetString() const noexcept { return m_pszData; }
    operator LPCWSTR() const noexcept { return m_pszData; }
    wchar_t GetAt(int index) const;                  // CInvalidArgException* when out of range
    void SetAt(int index, wchar_t ch);
    wchar_t operator[](int index) const { return GetAt(index); }
    void SetString(LPCWSTR text, int length);

    // Concatenation
    CString& operator+=(const CString& text);
    CString& operator+=(LPCWSTR text);
    CString& operator+=(LPCSTR text);
    CString& operator+=(wchar_t ch);
    void Append(LPCWSTR text, int length);
    void Append(LPCWSTR text);
    void AppendChar(wchar_t ch);

    // Comparison (ordinal; CompareNoCase folds case like _wcsicmp)
    int Compare(LPCWSTR text) const;
    int CompareNoCase(LPCWSTR text) const;

    // Formatting, always sized from the real formatted length; a bad format gives an empty text.
    // CString arguments are passed on as their characters.
    template <typename... Args>
    void Format(LPCWSTR format, const Args&... args) { FormatArgs(format, FormatArg(args)...); }
    // The format is a string resource: CInvalidArgException* when it is missing, an empty text
    // when its conversions do not fit the arguments given (a translation must not change them).
    template <typename... Args>
    void Format(UINT formatId, const Args&... args)
    {
        const CString format = LoadFormat(formatId);
        if (KvFormatting::Fits(format, KvFormatting::KindsOf<Args...>()))
            FormatArgs(format.GetString(), FormatArg(args)...);
        else
            Empty();
    }
    template <typename... Args>
    void AppendFormat(LPCWSTR format, const Args&... args) { AppendFormatArgs(format, FormatArg(args)...); }
    void FormatV(LPCWSTR format, va_list args);
    void AppendFormatV(LPCWSTR format, va_list args);

    // String resource of AfxGetResourceHandle(); FALSE (string unchanged) when missing or empty.
    BOOL LoadString(UINT id);
    BOOL LoadString(HINSTANCE module, UINT id);

    // Searching; positions are 0-based, -1 when not found.
    int Find(wchar_t ch, int start = 0) const;
    int Find(LPCWSTR sub, int start = 0) const;
    int ReverseFind(wchar_t ch) const;
    int FindOneOf(LPCWSTR set) const;

    // Extraction; counts are clamped to the string as MFC does.
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString SpanIncluding(LPCWSTR set) const;
    CString SpanExcluding(LPCWSTR set) const;
    CString Tokenize(LPCWSTR tokens, int& start) const;

    // Changes
    CString& Trim();
    CString& Trim(wchar_t ch);
    CString& Trim(LPCWSTR set);
    CString& TrimLeft();
    CString& TrimLeft(wchar_t ch);
    CString& TrimLeft(LPCWSTR set);
    CString& TrimRight();
    CString& TrimRight(wchar_t ch);
    CString& TrimRight(LPCWSTR set);
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    int Replace(wchar_t oldCh, wchar_t newCh);
    int Replace(LPCWSTR oldText, LPCWSTR newText);
    int Remove(wchar_t ch);
    int Insert(int index, wchar_t ch);
    int Insert(int index, LPCWSTR text);
    int Delete(int index, int count = 1);

    // Direct buffer access; ReleaseBuffer(-1) takes the length up to the terminator.
    LPWSTR GetBuffer();
    LPWSTR GetBuffer(int minLength);
    LPWSTR GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);
    void Preallocate(int length);
    void FreeExtra();

    BSTR AllocSysString() const;             // CMemoryException* when out of memory

private:
    struct Data;
    Data* GetData() const noexcept;
    static Data* Nil() noexcept;
    static Data* Allocate(int capacity);
    static void Release(Data* data) noexcept;
    void Attach(Data* data) noexcept;
    void PrepareWrite(int capacity);
    void Assign(LPCWSTR text, int length);
    void AssignAnsi(LPCSTR text, int length);
    void SetLength(int length);

    static LPCWSTR FormatArg(const CString& text) noexcept { return text.m_pszData; }
    template <typename T, typename = std::enable_if_t<!std::is_base_of<CString, T>::value>>
    static const T& FormatArg(const T& value) noexcept { return value; }
    static CString LoadFormat(UINT formatId);
    void FormatArgs(LPCWSTR format, ...);
    void AppendFormatArgs(LPCWSTR format, ...);

    LPWSTR m_pszData;
};

static_assert(sizeof(CString) == sizeof(void*), "a CString is one pointer to its characters");

CString operator+(const CString& left, const CString& right);
CString operator+(const CString& left, LPCWSTR right);
CString operator+(LPCWSTR left, const CString& right);
CString operator+(const CString& left, wchar_t right);
CString operator+(wchar_t left, const CString& right);

inline bool operator==(const CString& a, const CString& b) { return a.GetLength() == b.GetLength() && a.Compare(b) == 0; }
inline bool operator==(const CString& a, LPCWSTR b) { return a.Compare(b) == 0; }
inline bool operator==(LPCWSTR a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return !(a == b); }
inline bool operator!=(const CString& a, LPCWSTR b) { return !(a == b); }
inline bool operator!=(LPCWSTR a, const CString& b) { return !(a == b); }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
inline bool operator<(const CString& a, LPCWSTR b) { return a.Compare(b) < 0; }
inline bool operator<(LPCWSTR a, const CString& b) { return b.Compare(a) > 0; }
inline bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
inline bool operator>(const CString& a, LPCWSTR b) { return a.Compare(b) > 0; }
inline bool operator>(LPCWSTR a, const CString& b) { return b.Compare(a) < 0; }
inline bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
inline bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
