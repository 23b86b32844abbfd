#pragma once
// One QueryInterface for the objects that implement IUnknown by hand: each lists the IIDs it
// answers in a table, with the interface of the object that each one gives.
#include <windows.h>
#include <unknwn.h>

#include <cstddef>

struct KvInterfaceEntry
{
    const IID* iid;
    IUnknown* (*cast)(void* object);
};

template <class T, class I>
IUnknown* KvInterfaceCast(void* object) noexcept
{
    return static_cast<I*>(static_cast<T*>(object));
}

// The entry that answers iid for a T with its interface I.
template <class T, class I>
constexpr KvInterfaceEntry KvInterfaceEntryOf(const IID& iid) noexcept
{
    return KvInterfaceEntry{&iid, &KvInterfaceCast<T, I>};
}

// S_OK with the table's interface for iid in *out, AddRef'd through its own table (so that a
// derived class's count grows); E_NOINTERFACE with *out NULL when the table has none.
// noOut is the answer for a NULL out: E_POINTER, or E_NOINTERFACE where that is the object's
// documented answer.
template <class T, size_t N>
HRESULT KvQueryInterface(T* object, const KvInterfaceEntry (&table)[N], REFIID iid, void** out,
                         HRESULT noOut = E_POINTER) noexcept
{
    if (!out)
        return noOut;
    for (const KvInterfaceEntry& entry : table) {
        if (IsEqualIID(iid, *entry.iid)) {
            IUnknown* const found = entry.cast(object);
            found->AddRef();
            *out = found;
            return S_OK;
        }
    }
    *out = nullptr;
    return E_NOINTERFACE;
}
