#pragma once
// Typed reading, writing and deleting of registry values below a root key.
#include <windows.h>

#include "app/CRegistryValue.h"
#include "classlib/classlib.h"

class CRegistry
{
public:
    // root: a predefined root such as HKEY_CURRENT_USER, or a key the caller keeps open.
    explicit CRegistry(HKEY root);
    virtual ~CRegistry();

    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;

    HKEY GetRootKey() const { return m_hRootKey; }

    static BOOL ReadKeyValue(LPCWSTR subkey, LPCWSTR name, CRegistryValue& value, HKEY root);
    static BOOL WriteKeyValue(LPCWSTR subkey, LPCWSTR name, const CRegistryValue& value, HKEY root);
    // With a name, deletes that value; with a null name, deletes the subkey and everything below
    // it. A null name never deletes the root itself or its subkeys: the subkey must be named.
    static BOOL DeleteKeyValue(LPCWSTR subkey, LPCWSTR name, HKEY root);

    BOOL ReadValue(LPCWSTR subkey, LPCWSTR name, CRegistryValue& value) const;
    BOOL WriteValue(LPCWSTR subkey, LPCWSTR name, const CRegistryValue& value) const;
    BOOL DeleteValue(LPCWSTR subkey, LPCWSTR name) const;

    BOOL WriteBinary(LPCWSTR subkey, LPCWSTR name, const BYTE* data, DWORD size) const;
    BOOL WriteDWORD(LPCWSTR subkey, LPCWSTR name, const DWORD& value) const;
    BOOL ReadString(LPCWSTR subkey, LPCWSTR name, CString& out) const;

protected:
    HKEY m_hRootKey;
};
