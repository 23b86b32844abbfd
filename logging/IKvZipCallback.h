#pragma once
// The callback through which the zip library reports its work. The library is built with
// Microsoft's compiler; a COM-style interface has the same table layout under both compilers.
#include <windows.h>
#include <unknwn.h>

// {FF5DD7DA-67CD-4BC9-A720-30D129CB733B}
extern "C" const IID IID_IKvZipCallback;

struct IKvZipCallback : public IUnknown
{
    STDMETHOD(OnBegin)(DWORD mode) = 0;
    // A failing result asks the library to stop.
    STDMETHOD(OnProgress)(ULONGLONG value) = 0;
    STDMETHOD(OnEnd)() = 0;
    STDMETHOD(OnFile)(LPCWSTR firstName, LPCWSTR secondName) = 0;
};
