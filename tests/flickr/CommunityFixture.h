#pragma once
// A fixture for the community object: an application object of its own (no registry profile,
// so settings come from the test's configuration file or their defaults), a recording log
// output, a message-box recorder and the fake host.
#include "app/AppTestSupport.h"
#include "app/CKorvaZELApp.h"
#include "flickr/CreateCommunity.h"
#include "flickr/flickr.h"
#include "logging/RecordingOutput.h"
#include "support/CStringPrinter.h"
#include "FakeCommunityHost.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// Owns one reference to a community object.
class CommunityRef
{
public:
    explicit CommunityRef(CKvCommunityBase* object) : m_p(object)
    {
        if (m_p)
            m_p->AddRef();
    }
    ~CommunityRef() { Reset(); }
    CommunityRef(const CommunityRef&) = delete;
    CommunityRef& operator=(const CommunityRef&) = delete;

    void Reset()
    {
        if (m_p)
            m_p->Release();
        m_p = nullptr;
    }
    CKvCommunityBase* operator->() const { return m_p; }
    CKvCommunityBase* get() const { return m_p; }
    CKvFlickr* flickr() const { return static_cast<CKvFlickr*>(m_p); }

private:
    CKvCommunityBase* m_p;
};

class CommunityFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousResources = AfxGetResourceHandle();
        app.AddOutput(&log);
    }
    void TearDown() override
    {
        app.RemoveOutput(&log);
        AfxSetResourceHandle(m_previousResources);
    }

    // A configuration file whose overrides section holds "<section>*<key>=<value>" entries,
    // listed before every other file.
    std::wstring Configure(const std::vector<std::pair<std::string, std::string>>& overrides)
    {
        std::string content = "[korvazel-overrides]\r\n";
        for (const auto& entry : overrides)
            content += entry.first + "=" + entry.second + "\r\n";
        const std::wstring path = folder.Write(kvtest::UniqueName(L"korvazel") + L".cfg", content);
        app.AddFile(path.c_str(), TRUE);
        return path;
    }

    CKvCommunityBase* Create(FakeCommunityHost* fake = nullptr, UINT flags = 0)
    {
        return CreateCommunity(fake ? fake->Unknown() : nullptr, flags);
    }

    bool Logged(const std::wstring& text) const
    {
        for (const auto& line : log.lines)
            if (line.text.find(text) != std::wstring::npos)
                return true;
        return false;
    }

    CKorvaZELApp app;
    RecordingOutput log{LOG_DEBUG4, 0};
    kvtest::BoxRecorder boxes;
    kvtest::TempFolder folder;
    FakeCommunityHost host;

private:
    HINSTANCE m_previousResources = nullptr;
};
