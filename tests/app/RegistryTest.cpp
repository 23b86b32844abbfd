#include <gtest/gtest.h>

#include <windows.h>
#include <cstring>
#include <string>
#include <vector>

#include "app/CRegistry.h"
#include "app/CRegistryValue.h"

namespace {

// A private key below HKCU, created for each test and removed with everything in it.
class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_base = L"Software\\KorvaTests\\Registry-" + std::to_wstring(::GetCurrentProcessId());
        ::RegDeleteTreeW(HKEY_CURRENT_USER, m_base.c_str());
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_CURRENT_USER, m_base.c_str(), 0, nullptr, 0,
                                                   KEY_ALL_ACCESS, nullptr, &m_hBase, nullptr));
    }
    void TearDown() override
    {
        if (m_hBase)
            ::RegCloseKey(m_hBase);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, m_base.c_str());
    }

    std::wstring Path(LPCWSTR relative) const { return m_base + L"\\" + relative; }

    void CreateKey(LPCWSTR relative) const
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(m_hBase, relative, 0, nullptr, 0, KEY_WRITE, nullptr,
                                                   &key, nullptr));
        ::RegCloseKey(key);
    }
    bool KeyExists(LPCWSTR relative) const
    {
        HKEY key = nullptr;
        if (::RegOpenKeyExW(m_hBase, relative, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        ::RegCloseKey(key);
        return true;
    }
    void SetRaw(LPCWSTR relative, LPCWSTR name, DWORD type, const void* data, DWORD size) const
    {
        CreateKey(relative);
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExW(m_hBase, relative, 0, KEY_WRITE, &key));
        ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size));
        ::RegCloseKey(key);
    }
    bool ValueExists(LPCWSTR relative, LPCWSTR name) const
    {
        return ::RegGetValueW(m_hBase, relative, name, RRF_RT_ANY, nullptr, nullptr, nullptr)
               == ERROR_SUCCESS;
    }

    std::wstring m_base;
    HKEY m_hBase = nullptr;
};

// A value of the given type holding raw bytes, as a damaged or foreign registry value might.
void FillValue(CRegistryValue& value, DWORD type, const void* data, DWORD size)
{
    BYTE* bytes = value.Alloc(size);
    if (size)
        std::memcpy(bytes, data, size);
    value.SetType(type);
}

TEST(RegistryValueTest, ConstructionGivesEmptyOrDword)
{
    const CRegistryValue empty;
    EXPECT_EQ(0u, empty.GetSize());
    EXPECT_EQ(0u, empty.GetType());
    EXPECT_EQ(nullptr, empty.GetData());

    const CRegistryValue dword(0x11223344);
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), dword.GetType());
    ASSERT_EQ(4u, dword.GetSize());
    DWORD stored = 0;
    std::memcpy(&stored, dword.GetData(), 4);
    EXPECT_EQ(0x11223344u, stored);
}

TEST(RegistryValueTest, AllocZeroesAndReplaces)
{
    CRegistryValue value;
    value.SetBinary(reinterpret_cast<const BYTE*>("abcdef"), 6);
    const BYTE* bytes = value.Alloc(16);
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ(16u, value.GetSize());
    EXPECT_EQ(std::vector<BYTE>(16, 0), std::vector<BYTE>(bytes, bytes + 16));
    EXPECT_EQ(nullptr, value.Alloc(0));
    EXPECT_EQ(0u, value.GetSize());
    value.Alloc(4);
    value.Free();
    EXPECT_EQ(0u, value.GetSize());
    EXPECT_EQ(nullptr, value.GetData());
}

TEST(RegistryValueTest, GetBinaryOnlyForBinaryTypesAndExactSize)
{
    const std::vector<BYTE> data(1023, 0x5A);
    const struct { DWORD type; DWORD askedSize; BOOL expected; } cases[] = {
        {REG_BINARY, 1023, TRUE},
        {REG_RESOURCE_LIST, 1023, TRUE},
        {REG_FULL_RESOURCE_DESCRIPTOR, 1023, TRUE},
        {REG_BINARY, 1024, FALSE},
        {REG_BINARY, 1022, FALSE},
        {REG_DWORD, 1023, FALSE},
        {REG_SZ, 1023, FALSE},
        {REG_NONE, 1023, FALSE},
    };
    for (const auto& c : cases) {
        CRegistryValue value;
        FillValue(value, c.type, data.data(), static_cast<DWORD>(data.size()));
        std::vector<BYTE> out(1024, 0xCC);
        EXPECT_EQ(c.expected, value.GetBinary(out.data(), c.askedSize))
            << "type " << c.type << " size " << c.askedSize;
        const std::vector<BYTE> expected = c.expected ? [&] {
            std::vector<BYTE> v(data);
            v.push_back(0xCC);
            return v;
        }() : std::vector<BYTE>(1024, 0xCC);
        EXPECT_EQ(expected, out) << "type " << c.type << " size " << c.askedSize;
    }
}

TEST(RegistryValueTest, ZeroByteBinaryValue)
{
    CRegistryValue value;
    EXPECT_TRUE(value.SetBinary(nullptr, 0));
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), value.GetType());
    EXPECT_TRUE(value.GetBinary(nullptr, 0));
    BYTE one = 0;
    EXPECT_FALSE(value.GetBinary(&one, 1));
    EXPECT_FALSE(value.SetBinary(nullptr, 4));
}

TEST(RegistryValueTest, GetStringStaysWithinTheBytes)
{
    const struct { const char* label; DWORD type; std::vector<BYTE> bytes; const wchar_t* expected; } cases[] = {
        {"terminated", REG_SZ, {'a', 0, 'b', 0, 'c', 0, 0, 0}, L"abc"},
        {"unterminated", REG_SZ, {'a', 0, 'b', 0, 'c', 0}, L"abc"},
        {"odd size", REG_SZ, {'a', 0, 'b', 0, 'c', 0, 'd'}, L"abc"},
        {"single byte", REG_SZ, {'a'}, L""},
        {"embedded NUL", REG_SZ, {'a', 0, 0, 0, 'c', 0}, L"a"},
        {"no bytes", REG_SZ, {}, L""},
        {"expand not expanded", REG_EXPAND_SZ, {'%', 0, 'T', 0, 'E', 0, 'M', 0, 'P', 0, '%', 0}, L"%TEMP%"},
        {"link", REG_LINK, {'x', 0}, L"x"},
    };
    for (const auto& c : cases) {
        CRegistryValue value;
        FillValue(value, c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
        CString out(L"before");
        EXPECT_TRUE(value.GetString(out)) << c.label;
        EXPECT_STREQ(c.expected, static_cast<LPCWSTR>(out)) << c.label;
    }
}

TEST(RegistryValueTest, GetStringRefusesOtherTypes)
{
    for (const DWORD type : {REG_DWORD, REG_BINARY, REG_MULTI_SZ, REG_NONE}) {
        CRegistryValue value;
        FillValue(value, type, "a\0b\0", 4);
        CString out(L"unchanged");
        EXPECT_FALSE(value.GetString(out)) << type;
        EXPECT_STREQ(L"unchanged", static_cast<LPCWSTR>(out)) << type;
    }
}

TEST_F(RegistryTest, WriteBinaryCreatesMissingSubkeys)
{
    const CRegistry registry(HKEY_CURRENT_USER);
    const BYTE data[] = {1, 2, 3, 4, 5};
    ASSERT_FALSE(KeyExists(L"new\\deeper"));
    EXPECT_TRUE(registry.WriteBinary(Path(L"new\\deeper").c_str(), L"blob", data, sizeof(data)));

    CRegistryValue value;
    ASSERT_TRUE(registry.ReadValue(Path(L"new\\deeper").c_str(), L"blob", value));
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), value.GetType());
    BYTE out[5] = {};
    EXPECT_TRUE(value.GetBinary(out, sizeof(out)));
    EXPECT_EQ(0, std::memcmp(data, out, sizeof(out)));
}

TEST_F(RegistryTest, WriteDwordReadsBackAsDword)
{
    const CRegistry registry(m_hBase);
    EXPECT_TRUE(registry.WriteDWORD(L"numbers", L"answer", 42));
    DWORD stored = 0;
    DWORD size = sizeof(stored);
    DWORD type = 0;
    ASSERT_EQ(ERROR_SUCCESS, ::RegGetValueW(m_hBase, L"numbers", L"answer", RRF_RT_ANY, &type, &stored, &size));
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
    EXPECT_EQ(42u, stored);

    CString text(L"unchanged");
    EXPECT_FALSE(registry.ReadString(L"numbers", L"answer", text));
}

TEST_F(RegistryTest, ReadStringOfStoredTexts)
{
    const wchar_t unterminated[] = {L'h', L'o', L's', L't'};
    SetRaw(L"texts", L"plain", REG_SZ, L"value", sizeof(L"value"));
    SetRaw(L"texts", L"unterminated", REG_SZ, unterminated, sizeof(unterminated));
    SetRaw(L"texts", L"odd", REG_SZ, L"ab", 5);
    SetRaw(L"texts", L"empty", REG_SZ, nullptr, 0);

    const CRegistry registry(m_hBase);
    const struct { LPCWSTR name; LPCWSTR expected; } cases[] = {
        {L"plain", L"value"}, {L"unterminated", L"host"}, {L"odd", L"ab"}, {L"empty", L""},
    };
    for (const auto& c : cases) {
        CString out(L"before");
        EXPECT_TRUE(registry.ReadString(L"texts", c.name, out)) << c.name;
        EXPECT_STREQ(c.expected, static_cast<LPCWSTR>(out));
    }
}

TEST_F(RegistryTest, ReadingWhatIsMissingLeavesTheOutputAlone)
{
    CreateKey(L"present");
    const CRegistry registry(m_hBase);

    CString text(L"unchanged");
    EXPECT_FALSE(registry.ReadString(L"present", L"missing", text));
    EXPECT_FALSE(registry.ReadString(L"absent", L"missing", text));
    EXPECT_STREQ(L"unchanged", static_cast<LPCWSTR>(text));

    CRegistryValue value(7);
    EXPECT_FALSE(registry.ReadValue(L"present", L"missing", value));
    EXPECT_EQ(4u, value.GetSize());
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), value.GetType());
}

TEST_F(RegistryTest, ZeroByteValueReadsAsEmpty)
{
    SetRaw(L"zero", L"nothing", REG_BINARY, nullptr, 0);
    CRegistryValue value(7);
    ASSERT_TRUE(CRegistry::ReadKeyValue(L"zero", L"nothing", value, m_hBase));
    EXPECT_EQ(0u, value.GetSize());
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), value.GetType());
    EXPECT_TRUE(value.GetBinary(nullptr, 0));
}

TEST_F(RegistryTest, DeleteValueByName)
{
    SetRaw(L"values", L"one", REG_SZ, L"1", sizeof(L"1"));
    SetRaw(L"values", L"two", REG_SZ, L"2", sizeof(L"2"));
    const CRegistry registry(m_hBase);

    EXPECT_FALSE(registry.DeleteValue(L"values", L"three"));
    EXPECT_TRUE(ValueExists(L"values", L"one"));
    EXPECT_TRUE(ValueExists(L"values", L"two"));

    EXPECT_TRUE(registry.DeleteValue(L"values", L"one"));
    EXPECT_FALSE(ValueExists(L"values", L"one"));
    EXPECT_TRUE(ValueExists(L"values", L"two"));

    EXPECT_FALSE(registry.DeleteValue(L"absent", L"two"));
}

TEST_F(RegistryTest, DeleteKeyRemovesAThreeLevelTreeOnly)
{
    for (LPCWSTR key : {L"tree\\a\\a1\\a2", L"tree\\a\\b1", L"tree\\b\\b1\\b2", L"tree\\c", L"sibling\\child"})
        CreateKey(key);
    SetRaw(L"tree\\b\\b1\\b2", L"leaf", REG_DWORD, "\1\0\0\0", 4);
    SetRaw(L"tree", L"top", REG_SZ, L"t", sizeof(L"t"));

    const CRegistry registry(HKEY_CURRENT_USER);
    EXPECT_TRUE(registry.DeleteValue(Path(L"tree").c_str(), nullptr));
    EXPECT_FALSE(KeyExists(L"tree"));
    EXPECT_TRUE(KeyExists(L"sibling\\child"));
    EXPECT_FALSE(registry.DeleteValue(Path(L"tree").c_str(), nullptr));
}

TEST_F(RegistryTest, DeleteKeyWithoutASubkeyNeverTouchesTheRoot)
{
    CreateKey(L"keep\\inner");
    SetRaw(L"", L"rootvalue", REG_SZ, L"r", sizeof(L"r"));
    const CRegistry registry(m_hBase);
    for (LPCWSTR subkey : {static_cast<LPCWSTR>(nullptr), L"", L"\\", L"\\\\"}) {
        EXPECT_FALSE(registry.DeleteValue(subkey, nullptr));
        EXPECT_FALSE(CRegistry::DeleteKeyValue(subkey, nullptr, m_hBase));
    }
    EXPECT_TRUE(KeyExists(L"keep\\inner"));
    EXPECT_TRUE(ValueExists(nullptr, L"rootvalue"));
    // A named value directly below the root may still be deleted.
    EXPECT_TRUE(registry.DeleteValue(L"", L"rootvalue"));
    EXPECT_FALSE(ValueExists(nullptr, L"rootvalue"));
}

TEST_F(RegistryTest, WriteValueKeepsTypeAndBytes)
{
    CRegistryValue value;
    FillValue(value, REG_EXPAND_SZ, L"%PATH%", sizeof(L"%PATH%"));
    ASSERT_TRUE(CRegistry::WriteKeyValue(L"typed", L"expand", value, m_hBase));

    CRegistryValue back;
    ASSERT_TRUE(CRegistry::ReadKeyValue(L"typed", L"expand", back, m_hBase));
    EXPECT_EQ(static_cast<DWORD>(REG_EXPAND_SZ), back.GetType());
    EXPECT_EQ(value.GetSize(), back.GetSize());
    CString text;
    EXPECT_TRUE(back.GetString(text));
    EXPECT_STREQ(L"%PATH%", static_cast<LPCWSTR>(text));
}

} // namespace
