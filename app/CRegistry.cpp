/*
 * Reads, writes and deletes registry values below a root key. The static methods do the work on a
 * root passed in, and the const members call them with m_hRootKey. Data travels in a
 * CRegistryValue, which the typed helpers fill or unpack. Failures come back as FALSE without the
 * system's error code.
 */
#include "app/CRegistry.h"

namespace {

// Key names are at most 255 characters.
constexpr DWORD kMaxKeyNameChars = 256;

// A subkey that names no key would make a tree deletion start at the root itself.
bool NamesKey(LPCWSTR subkey)
{
    if (subkey == nullptr)
        return false;
    // Backslashes alone name nothing: "\\" is refused, "\a" is accepted.
    for (; *subkey; ++subkey) {
        if (*subkey != L'\\')
            return true;
    }
    return false;
}

// Deletes every subkey below key, each with its own subkeys; stops at the first failure.
bool DeleteSubkeys(HKEY key)
{
    for (;;) {
        wchar_t name[kMaxKeyNameChars];
        // Reset in every round, because the call replaces it with the length of the name it found.
        DWORD length = kMaxKeyNameChars;
        // The index stays 0: once the first subkey is deleted, the next one takes its place.
        // Counting up would skip every second key.
        const LONG status = ::RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            return true;
        if (status != ERROR_SUCCESS)
            return false;
        {
            // The inner block closes the child before its deletion; a key with an open handle is
            // only marked and lingers until the handle closes.
            CRegKey child;
            if (child.Open(key, name) != ERROR_SUCCESS)
                return false;
            if (!DeleteSubkeys(child))
                return false;
        }
        if (::RegDeleteKeyW(key, name) != ERROR_SUCCESS)
            return false;
    }
}

} // namespace

CRegistry::CRegistry(HKEY root)
    : m_hRootKey(root)
{
}

CRegistry::~CRegistry() = default;

BOOL CRegistry::ReadKeyValue(LPCWSTR subkey, LPCWSTR name, CRegistryValue& value, HKEY root)
{
    CRegKey key;
    if (key.Open(root, subkey, KEY_READ) != ERROR_SUCCESS)
        return FALSE;
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return FALSE;
    BYTE* bytes = value.Alloc(size);
    if (size != 0 && bytes == nullptr)
        return FALSE;
    DWORD read = size;
    // The value may change between the two queries. If it grew, the call fails; if it shrank, read
    // differs from size. Either way the buffer is freed, so no partial value is returned.
    if (::RegQueryValueExW(key, name, nullptr, &type, bytes, &read) != ERROR_SUCCESS || read != size) {
        value.Free();
        return FALSE;
    }
    value.SetType(type);
    return TRUE;
}

BOOL CRegistry::WriteKeyValue(LPCWSTR subkey, LPCWSTR name, const CRegistryValue& value, HKEY root)
{
    CRegKey key;
    // Creates the key if it does not exist; a null subkey means the root itself.
    if (key.Create(root, subkey ? subkey : L"", nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE) != ERROR_SUCCESS)
        return FALSE;
    return ::RegSetValueExW(key, name, 0, value.GetType(), value.GetData(), value.GetSize())
           == ERROR_SUCCESS;
}

BOOL CRegistry::DeleteKeyValue(LPCWSTR subkey, LPCWSTR name, HKEY root)
{
    // A null name asks for the whole key with everything below it, so the subkey must really name
    // one.
    if (name == nullptr && !NamesKey(subkey))
        return FALSE;
    CRegKey key;
    if (key.Open(root, subkey) != ERROR_SUCCESS)
        return FALSE;
    if (name != nullptr)
        return ::RegDeleteValueW(key, name) == ERROR_SUCCESS;
    // A failure part of the way leaves the subkeys deleted so far gone.
    if (!DeleteSubkeys(key))
        return FALSE;
    key.Close();
    return ::RegDeleteKeyW(root, subkey) == ERROR_SUCCESS;
}

BOOL CRegistry::ReadValue(LPCWSTR subkey, LPCWSTR name, CRegistryValue& value) const
{
    return ReadKeyValue(subkey, name, value, m_hRootKey);
}

BOOL CRegistry::WriteValue(LPCWSTR subkey, LPCWSTR name, const CRegistryValue& value) const
{
    return WriteKeyValue(subkey, name, value, m_hRootKey);
}

BOOL CRegistry::DeleteValue(LPCWSTR subkey, LPCWSTR name) const
{
    return DeleteKeyValue(subkey, name, m_hRootKey);
}

BOOL CRegistry::WriteBinary(LPCWSTR subkey, LPCWSTR name, const BYTE* data, DWORD size) const
{
    CRegistryValue value;
    // Nothing is written when the bytes cannot be stored in the value first.
    return value.SetBinary(data, size) && WriteValue(subkey, name, value);
}

BOOL CRegistry::WriteDWORD(LPCWSTR subkey, LPCWSTR name, const DWORD& value) const
{
    const CRegistryValue dword(value);
    return dword.GetType() == REG_DWORD && WriteValue(subkey, name, dword);
}

BOOL CRegistry::ReadString(LPCWSTR subkey, LPCWSTR name, CString& out) const
{
    CRegistryValue value;
    // The text is extracted only after a successful read.
    return ReadValue(subkey, name, value) && value.GetString(out);
}
