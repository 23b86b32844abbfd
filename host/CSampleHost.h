#pragma once
// The host object of the sample host: the interfaces a host application offers its community
// plug-in, answered from the command line, with the log and the progress printed to the console.
#include "flickr/KvHostInterfaces.h"

#include <string>
#include <vector>

// UTF-8 text to standard output.
void PrintLine(const std::wstring& text);

class CSampleHost : public IKvHostEnvironment,
                    public IKvResourceFileName,
                    public IKvLogCallback,
                    public IKvHostProgress,
                    public IKvUserDataCB
{
public:
    struct Options
    {
        std::vector<std::wstring> configFiles;    // handed over in this order, at most ten
        std::wstring languageCode;                // empty: none given
        bool hasLanguageId = false;
        UINT32 languageId = 0;
        bool hasResourceFile = false;             // offer IKvResourceFileName
        std::wstring resourceFile;
        UINT32 logLevel = 1;                      // 1 errors, 2 debug, 3 everything, 0 none
        bool offersUserData = false;              // offer IKvUserDataCB
    };

    explicit CSampleHost(Options options) : m_options(std::move(options)) {}
    CSampleHost(const CSampleHost&) = delete;
    CSampleHost& operator=(const CSampleHost&) = delete;

    IUnknown* Unknown() { return static_cast<IKvHostEnvironment*>(this); }
    ULONG References() const { return m_cRef; }

    // While an upload runs the host asks for the plug-in's debug lines, whatever it shows, so
    // that it learns the photo id; only the lines of the chosen level are printed.
    void SetUploading(bool uploading) { m_uploading = uploading; }
    // The photo id that the plug-in logged for the last upload; empty when none.
    std::wstring GetLoggedPhotoId() const;
    // Ctrl+C: the next SetPercent answers E_ABORT, which stops the transfer.
    static void RequestAbort();

    // IUnknown, shared by every interface. The object lives on the program's stack: the count
    // only shows who still holds it.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IKvHostEnvironment
    HRESULT STDMETHODCALLTYPE GetValues(int key, KvHostValue** entries, UINT* count) override;
    // IKvResourceFileName
    HRESULT STDMETHODCALLTYPE ZEL_GetResourceFileName(LPWSTR buffer, UINT capacity) override;
    // IKvLogCallback
    HRESULT STDMETHODCALLTYPE GetLevel(UINT32* level) override;
    HRESULT STDMETHODCALLTYPE Log(LPCWSTR line) override;
    // IKvHostProgress
    HRESULT STDMETHODCALLTYPE Reserved() override;
    HRESULT STDMETHODCALLTYPE Begin(UINT range) override;
    HRESULT STDMETHODCALLTYPE SetPercent(BYTE percent) override;
    HRESULT STDMETHODCALLTYPE End() override;
    HRESULT STDMETHODCALLTYPE SetText(LPCWSTR text) override;
    // IKvUserDataCB: this host keeps no login data of its own.
    HRESULT STDMETHODCALLTYPE QueryUserData(KvUserDataRecord* record, BOOL* save, KvUserDataInfo* info) override;

private:
    // Whether a line of the plug-in's log is one the user asked to see.
    bool ShouldPrint(const std::wstring& line) const;

    Options m_options;
    LONG m_cRef = 1;
    bool m_uploading = false;
    BYTE m_percent = 0;
    std::vector<std::wstring> m_logLines;   // received while uploading
};
