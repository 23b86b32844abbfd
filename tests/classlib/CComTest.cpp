#include "classlib/classlib.h"

#include <gtest/gtest.h>

MIDL_INTERFACE("6a1d3c1e-52b0-4c55-9d1b-2f0e6a9b7c01")
IKvTestValue : public IUnknown {
    virtual int STDMETHODCALLTYPE Value() = 0;
};
__CRT_UUID_DECL(IKvTestValue, 0x6a1d3c1e, 0x52b0, 0x4c55, 0x9d, 0x1b, 0x2f, 0x0e, 0x6a, 0x9b, 0x7c, 0x01)

namespace {

// Counts its references; never deletes itself so the test can read the count.
class FakeObject : public IKvTestValue {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == __uuidof(IKvTestValue)) {
            *out = static_cast<IKvTestValue*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    int STDMETHODCALLTYPE Value() override { return 42; }

    ULONG refs = 0;
};

TEST(CComPtr, CountsReferences)
{
    FakeObject object;
    {
        CComPtr<IKvTestValue> a(&object);
        EXPECT_EQ(1u, object.refs);
        {
            CComPtr<IKvTestValue> b(a);
            CComPtr<IKvTestValue> c;
            c = a;
            EXPECT_EQ(3u, object.refs);
            EXPECT_EQ(42, c->Value());
            c = nullptr;
            EXPECT_EQ(2u, object.refs);
            CComPtr<IKvTestValue> moved(std::move(b));
            EXPECT_EQ(2u, object.refs);
            EXPECT_TRUE(!b);
        }
        EXPECT_EQ(1u, object.refs);

        CComPtr<IUnknown> unknown;
        EXPECT_EQ(S_OK, a.QueryInterface(&unknown));
        EXPECT_EQ(2u, object.refs);
        EXPECT_TRUE(a.IsEqualObject(unknown));

        IKvTestValue* raw = a.Detach();
        EXPECT_EQ(nullptr, a.p);
        EXPECT_EQ(2u, object.refs);
        a.Attach(raw);
        EXPECT_EQ(2u, object.refs);

        IKvTestValue* copy = nullptr;
        a.CopyTo(&copy);
        EXPECT_EQ(3u, object.refs);
        copy->Release();

        CComPtr<IKvTestValue> out(&object);
        IKvTestValue** slot = &out;   // an out-parameter drops what it held
        EXPECT_EQ(nullptr, *slot);
        EXPECT_EQ(2u, object.refs);
    }
    EXPECT_EQ(0u, object.refs);
}

TEST(CComQIPtr, QueriesFromAnotherInterface)
{
    FakeObject object;
    {
        IUnknown* unknown = &object;
        CComQIPtr<IKvTestValue> value(unknown);
        ASSERT_TRUE(value != nullptr);
        EXPECT_EQ(1u, object.refs);
        EXPECT_EQ(42, value->Value());
        CComQIPtr<IDispatch> none(unknown);
        EXPECT_TRUE(!none);
    }
    EXPECT_EQ(0u, object.refs);
}

TEST(CComPtr, CreatesFromAnUnknownProgIdWithAnError)
{
    CComPtr<IUnknown> p;
    EXPECT_TRUE(FAILED(p.CoCreateInstance(L"Kv.NoSuchObject.1")));
    EXPECT_TRUE(!p);
}

TEST(CComBSTR, OwnsItsString)
{
    CComBSTR a(L"abc");
    EXPECT_EQ(3u, a.Length());
    CComBSTR b(a);
    EXPECT_NE(a.m_str, b.m_str);
    b += L"def";
    EXPECT_TRUE(b == L"abcdef");
    EXPECT_TRUE(a == L"abc");
    CComBSTR empty;
    EXPECT_TRUE(empty == L"");
    EXPECT_TRUE(!empty);
    BSTR taken = b.Detach();
    EXPECT_EQ(nullptr, b.m_str);
    b.Attach(taken);
    BSTR* out = &b;
    EXPECT_EQ(nullptr, *out);
    *out = ::SysAllocString(L"filled");
    EXPECT_TRUE(b == L"filled");
    BSTR copy = b.Copy();
    EXPECT_STREQ(L"filled", copy);
    ::SysFreeString(copy);
    EXPECT_EQ(2u, CComBSTR(2, L"xyz").Length());
}

TEST(CComVariant, HoldsAndReleases)
{
    FakeObject object;
    {
        CComVariant v(static_cast<IUnknown*>(&object));
        EXPECT_EQ(VT_UNKNOWN, v.vt);
        EXPECT_EQ(1u, object.refs);
        CComVariant w(v);
        EXPECT_EQ(2u, object.refs);
        w = L"text";
        EXPECT_EQ(1u, object.refs);
        EXPECT_EQ(VT_BSTR, w.vt);
        EXPECT_STREQ(L"text", w.bstrVal);

        VARIANT raw;
        ::VariantInit(&raw);
        v.Detach(&raw);
        EXPECT_EQ(VT_EMPTY, v.vt);
        EXPECT_EQ(1u, object.refs);
        v.Attach(&raw);
        EXPECT_EQ(VT_EMPTY, raw.vt);
    }
    EXPECT_EQ(0u, object.refs);

    CComVariant n(123);
    EXPECT_EQ(S_OK, n.ChangeType(VT_BSTR));
    EXPECT_STREQ(L"123", n.bstrVal);
    EXPECT_TRUE(CComVariant(true).boolVal == VARIANT_TRUE);
    EXPECT_TRUE(CComVariant(L"a") == CComVariant(L"a"));
    EXPECT_FALSE(CComVariant(L"a") == CComVariant(1));
}

TEST(CStringA, ConvertsAndHoldsBytes)
{
    CStringA a(L"abc");
    EXPECT_STREQ("abc", a);
    a += "def";
    EXPECT_EQ(6, a.GetLength());
    EXPECT_STREQ(L"abcdef", CString(a));
    char* buffer = a.GetBuffer(10);
    buffer[2] = '\0';
    a.ReleaseBuffer();
    EXPECT_STREQ("ab", a);
    EXPECT_TRUE(CStringA(static_cast<LPCWSTR>(nullptr)).IsEmpty());
}

} // namespace
