#pragma once
// A file-system path or URL held as root, directory, file title and extension. Every change
// rebuilds the full path and splits it again, so the parts and the full path always agree.
#include "osal/KvString.h"

namespace KvOSAL {

class KvPath
{
public:
    KvPath() = default;
    explicit KvPath(const KvString& path);
    KvPath(const KvPath& src) = default;
    virtual ~KvPath();

    virtual KvPath& operator=(const KvPath& src);
    virtual void SetPath(const KvString& path);
    // The text may also be a string resource id.
    virtual void SetPath(const wchar_t* path);

    // Queries
    bool GetParts(KvString& root, KvString& directory, KvString& fileTitle, KvString& extension) const;
    const KvString& Drive() const { return m_strRoot; }
    const KvString& Extension() const { return m_strExtension; }
    const KvString& FullPath() const { return m_strFullPath; }
    KvString GetDirectory() const;   // root + directory
    KvString GetFileName() const;    // file title + extension
    bool HasExtension() const { return !m_strExtension.IsEmpty(); }
    bool HasFileTitle() const { return !m_strFileTitle.IsEmpty(); }
    bool HasNoRoot() const { return m_strRoot.IsEmpty(); }
    bool IsEmpty() const { return m_strFullPath.IsEmpty(); }

    // Changes
    bool MakePath(const KvString& root, const KvString& directory, const KvString& fileTitle,
                  const KvString& extension);
    bool SetExtension(const KvString& extension);        // empty: no extension
    bool SetFileName(const KvString& fileName);
    bool SetDir(const KvString& directory);
    bool SetDirectory(const KvString& folder);           // replaces root and directory
    bool AppendRelative(const KvPath& relative);
    bool AppendRelative(const KvString& relativeFolder);

private:
    void SplitUnc(const KvString& path);
    void SplitLongUnc(const KvString& path);
    void SplitUrl(const KvString& path);
    void SplitLocal(const KvString& path, bool withDrive);

    KvString m_strRoot;
    KvString m_strDirectory;
    KvString m_strFileTitle;
    KvString m_strExtension;
    KvString m_strFullPath;
};

} // namespace KvOSAL
