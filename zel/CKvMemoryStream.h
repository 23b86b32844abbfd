#pragma once
// Bytes gathered into a memory stream (CreateStreamOnHGlobal) whose block grows by doubling:
// grown by each write alone, the block would be copied whole again and again.
#include "classlib/classlib.h"

class CKvMemoryStream
{
public:
    // expected: the bytes to make room for at once (0 when not known).
    HRESULT Create(ULONGLONG expected);
    // All count bytes, else a failure.
    HRESULT Write(const BYTE* bytes, UINT count);
    // The stream cut to the bytes written and positioned after the last one.
    HRESULT Finish(CComPtr<IStream>& stream);

private:
    HRESULT Reserve(ULONGLONG capacity);

    CComPtr<IStream> m_stream;
    ULONGLONG m_size = 0;
    ULONGLONG m_capacity = 0;
};
