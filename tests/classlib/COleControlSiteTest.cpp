// The control site's COM identity: which interface answers each IID, on one count shared with
// its event sink.
#include "classlib/COleControlSite.h"
#include "classlib/classlib.h"

#include <gtest/gtest.h>

namespace {

TEST(COleControlSite, EachIidIsAnsweredByItsInterfaceOnTheSitesCount)
{
    COleControlSite* const site = new COleControlSite(nullptr, nullptr, 1);
    struct Case {
        const char* what;
        const IID* iid;
        void* expected;
    };
    const Case cases[] = {
        {"IUnknown", &IID_IUnknown, static_cast<IOleClientSite*>(site)},
        {"IOleClientSite", &IID_IOleClientSite, static_cast<IOleClientSite*>(site)},
        {"IOleWindow", &IID_IOleWindow, static_cast<IOleInPlaceSite*>(site)},
        {"IOleInPlaceSite", &IID_IOleInPlaceSite, static_cast<IOleInPlaceSite*>(site)},
        {"IOleInPlaceUIWindow", &IID_IOleInPlaceUIWindow, static_cast<IOleInPlaceFrame*>(site)},
        {"IOleInPlaceFrame", &IID_IOleInPlaceFrame, static_cast<IOleInPlaceFrame*>(site)},
        {"IOleControlSite", &IID_IOleControlSite, static_cast<IOleControlSite*>(site)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        void* out = nullptr;
        EXPECT_EQ(site->QueryInterface(*c.iid, &out), S_OK);
        EXPECT_EQ(out, c.expected);
        if (out)
            EXPECT_EQ(static_cast<IUnknown*>(out)->Release(), 1u);
    }

    void* out = site;
    EXPECT_EQ(site->QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(site->QueryInterface(IID_IOleClientSite, nullptr), E_POINTER);

    // The event sink is a dispatch interface of its own on the site's count; before a control
    // is connected it answers no event interface.
    IDispatch* const sink = site->GetEventSink();
    for (const IID* iid : {&IID_IUnknown, &IID_IDispatch}) {
        EXPECT_EQ(sink->QueryInterface(*iid, &out), S_OK);
        EXPECT_EQ(out, static_cast<void*>(sink));
        EXPECT_EQ(site->Release(), 1u);   // the sink's reference was the site's
    }
    EXPECT_EQ(sink->QueryInterface(IID_NULL, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(sink->QueryInterface(IID_IDispatch, nullptr), E_POINTER);

    EXPECT_EQ(site->Release(), 0u);
}

} // namespace
