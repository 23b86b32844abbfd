#pragma once
// Claim of one stored log by one output in the whole session: two host processes (or two
// outputs of one process) never work on the same enciphered log and its working copy at once.
// The claim is a named kernel object whose name comes from the log's normalised full path; it
// is held by whoever created the object, not by a thread, so the output may be destroyed on
// another thread than the one that made it, and the claim ends with the process when that
// dies.
#include "classlib/CHandleT.h"
#include "classlib/CString.h"

class CLogFileLock
{
public:
    CLogFileLock() = default;
    CLogFileLock(const CLogFileLock&) = delete;
    CLogFileLock& operator=(const CLogFileLock&) = delete;

    // Claims the log stored at the path; false when another output holds it. Paths that differ
    // only in their extension (or in case) name the same log: they share the stored ".CRP".
    bool Take(const CString& path);
    void Release() { m_claim.Close(); }
    bool IsHeld() const { return m_claim.IsValid(); }

    // 16 hexadecimal digits that tell the logs of different folders or titles apart.
    static CString Tag(const CString& path);

private:
    CKernelHandle m_claim;
};
