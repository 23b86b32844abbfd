#pragma once
// The module's one settings reader. A setting comes from the first layer that has it:
//   1. the "korvazel-overrides" section of a listed configuration file (key "<section>*<key>"),
//      files searched in list order;
//   2. the application's registry profile (AfxGetApp()'s profile functions);
//   3. the default given at the reading site.
// A value not taken from an override is written back to the profile when the caller asks for
// it, or when the profile key's own unnamed value holds a non-empty text.
#include "classlib/classlib.h"
#include "osal/IKvSettingsReader.h"

class KvIniParser : public IKvSettingsReader
{
public:
    static constexpr LPCWSTR kOverridesSection = L"korvazel-overrides";
    static constexpr wchar_t kListMarker = L'\x0002';   // a default that begins with it is a list

    KvIniParser();
    virtual ~KvIniParser();

    KvIniParser(const KvIniParser&) = delete;
    KvIniParser& operator=(const KvIniParser&) = delete;

    // Adds a configuration file at the end, or at the head with front set. A path already in the
    // list (compared without regard to case) is ignored. Whether the file exists is decided now,
    // once: a file created later stays ignored. With create set a missing file is created empty.
    void AddFile(CString path, BOOL front, BOOL create = FALSE);

    void GetString(CString& out, LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue,
                   BOOL writeBack = FALSE, int index = 0);
    int GetInt(LPCWSTR section, LPCWSTR key, int defaultValue, BOOL writeBack = FALSE, int index = 0);
    // GetString and GetInt without write-back.
    CString ReadString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue) override;
    int ReadInt(LPCWSTR section, LPCWSTR key, int defaultValue) override;
    // From the configuration files alone: no registry, no overrides section, no write-back.
    void GetFileString(CString& out, LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue);

    // The index-th (0-based) token of the list split at any of the delimiters; runs of
    // delimiters count as one. The default (null: empty) when there are fewer tokens.
    static CString GetListToken(LPCWSTR list, int index, LPCWSTR defaultValue, LPCWSTR delimiters);

    int GetFileCount() const { return static_cast<int>(m_arrFiles.GetSize()); }
    CString GetFilePath(int index) const { return m_arrFiles.GetAt(index); }
    BOOL GetFileExists(int index) const { return m_arrFileExists.GetAt(index) != 0; }

private:
    static CString EffectiveKey(LPCWSTR key, int index);
    static CString EffectiveDefault(LPCWSTR defaultValue, int index);
    // TRUE with the entry's text when a listed, existing file has the entry.
    BOOL FindInFiles(LPCWSTR section, LPCWSTR key, CString& value) const;
    BOOL FindOverride(LPCWSTR section, LPCWSTR key, CString& value) const;
    static BOOL IsWriteBackSwitchOn();
    static BOOL FileStatusReadable(const CString& path);
    static BOOL CreateEmptyFile(const CString& path);

    CStringArray m_arrFiles;
    CByteArray m_arrFileExists;   // kept in step with m_arrFiles
};
