#pragma once
// A host for the log bridge tests: offers IKvLogCallback (or not) with a level the test sets
// and a GetLevel that can fail, and records every line it is given.
#include "logging/IKvLogCallback.h"

#include <string>
#include <vector>

class FakeLogHost : public IKvLogCallback
{
public:
    explicit FakeLogHost(bool offersSink = true) : offersSink(offersSink) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (IsEqualIID(iid, IID_IUnknown) || (offersSink && IsEqualIID(iid, IID_IKvLogCallback))) {
            *object = static_cast<IKvLogCallback*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }

    HRESULT STDMETHODCALLTYPE GetLevel(UINT32* value) override
    {
        ++levelQuestions;
        if (FAILED(levelResult))
            return levelResult;
        *value = level;
        return levelResult;
    }
    HRESULT STDMETHODCALLTYPE Log(LPCWSTR line) override
    {
        lines.push_back(line ? line : L"(null)");
        return S_OK;
    }

    bool offersSink;
    UINT32 level = 3;
    HRESULT levelResult = S_OK;
    ULONG references = 1;   // the test's own
    int levelQuestions = 0;
    std::vector<std::wstring> lines;
};
