#pragma once
// A host for the community object tests. It offers, each one switchable, the environment
// (configuration files, language code, language id), the resource file name, the log sink and
// the progress sink, and records what the object asks of it.
#include "flickr/KvHostInterfaces.h"

#include <cstring>
#include <string>
#include <vector>

class FakeCommunityHost : public IKvHostEnvironment,
                          public IKvResourceFileName,
                          public IKvLogCallback,
                          public IKvHostProgress
{
public:
    // IUnknown, shared by all four interfaces.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (IsEqualIID(iid, IID_IUnknown))
            *object = static_cast<IKvHostEnvironment*>(this);
        else if (offersEnvironment && IsEqualIID(iid, IID_IKvHostEnvironment))
            *object = static_cast<IKvHostEnvironment*>(this);
        else if (offersResourceName && IsEqualIID(iid, IID_IKvResourceFileName))
            *object = static_cast<IKvResourceFileName*>(this);
        else if (offersLog && IsEqualIID(iid, IID_IKvLogCallback))
            *object = static_cast<IKvLogCallback*>(this);
        else if (offersProgress && IsEqualIID(iid, IID_IKvHostProgress))
            *object = static_cast<IKvHostProgress*>(this);
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    IUnknown* Unknown() { return static_cast<IKvHostEnvironment*>(this); }

    // IKvHostEnvironment
    HRESULT STDMETHODCALLTYPE GetValues(int key, KvHostValue** entries, UINT* count) override
    {
        asked.push_back({key, *count, entries[0] ? entries[0]->size : 0});
        if (FAILED(valuesResult))
            return valuesResult;
        UINT filled = 0;
        switch (key) {
        case KV_HOSTVALUE_LANGID:
            if (hasLanguageId) {
                std::memcpy(entries[0]->data, &languageId, sizeof(languageId));
                filled = 1;
            }
            break;
        case KV_HOSTVALUE_UILANGUAGE:
            if (hasLanguageCode) {
                WriteText(entries[0], languageCode);
                filled = 1;
            }
            break;
        case KV_HOSTVALUE_CONFIGFILES:
            for (; filled < *count && filled < configFiles.size(); ++filled)
                WriteText(entries[filled], configFiles[filled]);
            break;
        }
        *count = claimedCount ? claimedCount : filled;
        return S_OK;
    }

    // IKvResourceFileName
    HRESULT STDMETHODCALLTYPE ZEL_GetResourceFileName(LPWSTR buffer, UINT capacity) override
    {
        ++resourceNameQuestions;
        wcsncpy(buffer, resourceName.c_str(), capacity);
        return S_OK;
    }

    // IKvLogCallback
    HRESULT STDMETHODCALLTYPE GetLevel(UINT32* level) override
    {
        *level = logLevel;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Log(LPCWSTR line) override
    {
        logLines.push_back(line ? line : L"");
        return S_OK;
    }
    bool Logged(const std::wstring& text) const
    {
        for (const std::wstring& line : logLines)
            if (line.find(text) != std::wstring::npos)
                return true;
        return false;
    }
    int CountLogged(const std::wstring& text) const
    {
        int count = 0;
        for (const std::wstring& line : logLines)
            count += line.find(text) != std::wstring::npos ? 1 : 0;
        return count;
    }

    // IKvHostProgress
    HRESULT STDMETHODCALLTYPE Reserved() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Begin(UINT) override { progress.push_back(L"begin"); return S_OK; }
    HRESULT STDMETHODCALLTYPE SetPercent(BYTE percent) override
    {
        progress.push_back(L"percent " + std::to_wstring(percent));
        ++percentCalls;
        if (refusePercentCall != 0)
            return percentCalls == refusePercentCall ? E_ABORT : S_OK;
        return percentResult;
    }
    HRESULT STDMETHODCALLTYPE End() override { progress.push_back(L"end"); return S_OK; }
    HRESULT STDMETHODCALLTYPE SetText(LPCWSTR text) override
    {
        progress.push_back(std::wstring(L"text ") + (text ? text : L"(null)"));
        return S_OK;
    }

    struct Question {
        int key;
        UINT offered;
        uint64_t entrySize;
    };

    bool offersEnvironment = true;
    bool offersResourceName = false;
    bool offersLog = true;
    bool offersProgress = true;

    HRESULT valuesResult = S_OK;
    UINT claimedCount = 0;               // non-zero: the count the host claims to have filled
    bool hasLanguageId = true;
    UINT32 languageId = 0x0409;
    bool hasLanguageCode = true;
    std::wstring languageCode = L"zz";   // no library beside the test program has this code
    std::vector<std::wstring> configFiles;
    std::wstring resourceName;
    UINT32 logLevel = 3;
    HRESULT percentResult = S_OK;
    int refusePercentCall = 0;           // non-zero: only that SetPercent call (from 1) answers E_ABORT
    int percentCalls = 0;

    ULONG references = 1;   // the test's own
    std::vector<Question> asked;
    int resourceNameQuestions = 0;
    std::vector<std::wstring> logLines;
    std::vector<std::wstring> progress;

private:
    // Fills the whole buffer when the text is that long: the object must not read past it.
    static void WriteText(KvHostValue* entry, const std::wstring& text)
    {
        const size_t chars = static_cast<size_t>(entry->size / sizeof(wchar_t));
        const size_t copy = text.size() + 1 < chars ? text.size() + 1 : chars;
        std::memcpy(entry->data, text.c_str(), copy * sizeof(wchar_t));
    }
};
