#include "zel/CKvMemoryStream.h"

#include <algorithm>

namespace {

HRESULT Resize(IStream* stream, ULONGLONG bytes)
{
    ULARGE_INTEGER size;
    size.QuadPart = bytes;
    return stream->SetSize(size);
}

} // namespace

HRESULT CKvMemoryStream::Create(ULONGLONG expected)
{
    const HRESULT hr = ::CreateStreamOnHGlobal(nullptr, TRUE, &m_stream);
    return SUCCEEDED(hr) ? Reserve(expected) : hr;
}

HRESULT CKvMemoryStream::Write(const BYTE* bytes, UINT count)
{
    if (m_size + count > m_capacity) {
        const HRESULT hr = Reserve(std::max<ULONGLONG>(m_size + count, m_capacity * 2));
        if (FAILED(hr))
            return hr;
    }
    ULONG written = 0;
    const HRESULT hr = m_stream->Write(bytes, count, &written);
    m_size += written;
    if (written < count)
        return FAILED(hr) ? hr : E_FAIL;
    return S_OK;
}

HRESULT CKvMemoryStream::Finish(CComPtr<IStream>& stream)
{
    const HRESULT hr = Resize(m_stream, m_size);
    if (SUCCEEDED(hr))
        stream = m_stream;
    return hr;
}

HRESULT CKvMemoryStream::Reserve(ULONGLONG capacity)
{
    if (capacity <= m_capacity)
        return S_OK;
    const HRESULT hr = Resize(m_stream, capacity);
    if (SUCCEEDED(hr))
        m_capacity = capacity;
    return hr;
}
