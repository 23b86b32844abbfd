// The shipped plug-in as a host loads it: the undecorated export, the object through its table,
// the host's configuration file and the plug-in's log lines reaching the host's log sink.
#include "FakeCommunityHost.h"
#include "RefuseWindows.h"
#include "app/TestFiles.h"
#include "flickr/KvCommunityVtbl.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Holds one load of the plug-in DLL for a scope: the destructor gives back what the constructor
// took. Copying is deleted because two holders of one handle would free it twice.
class LoadedPlugin
{
public:
    LoadedPlugin() : m_module(::LoadLibraryW(kvtest::BesideTestProgram(L"korvazel_u.dll").c_str())) {}
    ~LoadedPlugin()
    {
        if (m_module)
            ::FreeLibrary(m_module);
    }
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    HMODULE Module() const { return m_module; }

private:
    HMODULE m_module;
};

TEST(CreateCommunityExport, AHostCreatesTheObjectThroughTheUndecoratedExport)
{
    // Stands outside the inner block so that the hook covers both the loading and the unloading of
    // the DLL.
    RefuseWindows noWindows;
    const std::wstring folder = kvtest::BesideTestProgram(kvtest::UniqueName(L"export").c_str()) + L"\\";
    const std::wstring config = folder + L"host.cfg";
    kvtest::WriteBytes(config, "[korvazel-overrides]\r\ncommunity*flickr_name=Through the export\r\n");
    {
        // Declared before the host, so it is destroyed after it: the plug-in's code stays mapped
        // until the host is gone.
        LoadedPlugin plugin;
        ASSERT_NE(plugin.Module(), nullptr) << ::GetLastError();
        const auto create = reinterpret_cast<PFN_CreateCommunity>(::GetProcAddress(plugin.Module(), "CreateCommunity"));
        ASSERT_NE(create, nullptr);

        FakeCommunityHost host;
        host.configFiles = {config};
        host.languageCode = L"EN";
        KvCommunityObject* community = create(host.Unknown(), 0);
        ASSERT_NE(community, nullptr);
        const KvCommunityVtbl& table = *community->lpVtbl;
        // A result of 1 means the export hands out the object with a count of 0; the single
        // Release below therefore brings it back to 0.
        EXPECT_EQ(table.AddRef(community), 1u);

        EXPECT_EQ(std::wstring(table.GetName(community)), L"Through the export");
        EXPECT_TRUE(table.IsEnabled(community));
        EXPECT_EQ(table.GetCommunityId(community), 9u);
        // Zeroed first, so the name compared below can only come from GetData.
        std::unique_ptr<KvCommunityData> block(new KvCommunityData{});
        block->size = sizeof(KvCommunityData);
        ASSERT_EQ(table.GetData(community, 9, block.get()), S_OK);
        EXPECT_STREQ(block->name, L"Through the export");
        UINT service = 0;
        EXPECT_EQ(table.GetUserDataServiceId(community, 9, &service), S_OK);
        EXPECT_EQ(service, 22u);

        // The plug-in's own log reaches the host: its list of configuration files among others.
        EXPECT_TRUE(host.Logged(L"YES -> " + config));
        EXPECT_TRUE(host.Logged(L"LoadLibrary korvazel_res-EN.dll"));

        EXPECT_EQ(table.Release(community), 0u);
        // Read after the last Release, when a reference to the host still held by the object would
        // raise the count.
        EXPECT_EQ(host.references, 1u);
    }
    // Read once the DLL is unloaded, so windows tried during unloading count too.
    EXPECT_EQ(RefuseWindows::Refused(), 0);
    kvtest::RemoveTree(folder);
}

} // namespace
