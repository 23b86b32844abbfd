#pragma once
// Hash map with MFC's CMap interface, walked with POSITION values:
//   for (POSITION pos = map.GetStartPosition(); pos; ) { map.GetNextAssoc(pos, key, value); ... }
// The order of a walk is the hash table's, not the order of insertion.
#include <windows.h>
#include <new>
#include <vector>
#include "classlib/CInvalidArgException.h"
#include "classlib/CMemoryException.h"
#include "classlib/CObject.h"
#include "classlib/Position.h"

// Hash of a key; overloads for further key types go beside the key's class.
inline UINT HashKey(LPCWSTR key) noexcept
{
    UINT hash = 0;
    while (key && *key)
        hash = (hash << 5) + hash + static_cast<UINT>(*key++);
    return hash;
}
inline UINT HashKey(UINT_PTR key) noexcept { return static_cast<UINT>(key >> 4) ^ static_cast<UINT>(key); }
inline UINT HashKey(const void* key) noexcept { return HashKey(reinterpret_cast<UINT_PTR>(key)); }

template <typename KEY, typename ARG_KEY, typename VALUE, typename ARG_VALUE>
class CMap : public CObject {
public:
    explicit CMap(INT_PTR blockSize = 10) noexcept { (void)blockSize; }
    ~CMap() override { RemoveAll(); }

    INT_PTR GetCount() const noexcept { return m_count; }
    INT_PTR GetSize() const noexcept { return m_count; }
    BOOL IsEmpty() const noexcept { return m_count == 0; }

    BOOL Lookup(ARG_KEY key, VALUE& value) const
    {
        const Assoc* assoc = Locate(key);
        if (!assoc)
            return FALSE;
        value = assoc->value;
        return TRUE;
    }

    // The value stored under key; a new, value-initialised one when there is none.
    VALUE& operator[](ARG_KEY key)
    {
        if (Assoc* assoc = Locate(key))
            return assoc->value;
        if (m_buckets.empty())
            InitHashTable(kDefaultTableSize);
        const UINT hash = HashKey(key);
        Assoc* assoc = NewAssoc(key, hash);
        Assoc*& head = m_buckets[hash % m_buckets.size()];
        assoc->next = head;
        head = assoc;
        ++m_count;
        return assoc->value;
    }

    void SetAt(ARG_KEY key, ARG_VALUE value) { (*this)[key] = value; }

    BOOL RemoveKey(ARG_KEY key)
    {
        if (m_buckets.empty())
            return FALSE;
        for (Assoc** link = &m_buckets[HashKey(key) % m_buckets.size()]; *link; link = &(*link)->next) {
            if ((*link)->key == key) {
                Assoc* found = *link;
                *link = found->next;
                delete found;
                --m_count;
                return TRUE;
            }
        }
        return FALSE;
    }

    void RemoveAll() noexcept
    {
        for (Assoc*& head : m_buckets) {
            while (head) {
                Assoc* next = head->next;
                delete head;
                head = next;
            }
        }
        m_count = 0;
    }

    POSITION GetStartPosition() const noexcept { return ToPosition(FirstFrom(0)); }

    // Returns the entry at pos and moves pos on (to NULL after the last).
    void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const
    {
        const Assoc* assoc = reinterpret_cast<const Assoc*>(pos);
        if (!assoc)
            AfxThrowInvalidArgException();
        key = assoc->key;
        value = assoc->value;
        pos = ToPosition(assoc->next ? assoc->next : FirstFrom(assoc->hash % m_buckets.size() + 1));
    }

    UINT GetHashTableSize() const noexcept { return static_cast<UINT>(m_buckets.size()); }

    // Sets the table size of an empty map (a prime a little above the expected count is best).
    void InitHashTable(UINT size, BOOL allocNow = TRUE)
    {
        (void)allocNow;
        if (m_count != 0 || size == 0)
            return;
        try {
            m_buckets.assign(size, nullptr);
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        }
    }

private:
    static constexpr UINT kDefaultTableSize = 17;

    struct Assoc {
        Assoc(ARG_KEY k, UINT h) : hash(h), key(k), value() {}
        Assoc* next = nullptr;
        UINT hash;
        KEY key;
        VALUE value;
    };

    static POSITION ToPosition(const Assoc* assoc) noexcept
    {
        return reinterpret_cast<POSITION>(const_cast<Assoc*>(assoc));
    }

    static Assoc* NewAssoc(ARG_KEY key, UINT hash)
    {
        try {
            return new Assoc(key, hash);
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        }
    }

    Assoc* Locate(ARG_KEY key) const
    {
        if (m_buckets.empty())
            return nullptr;
        for (Assoc* assoc = m_buckets[HashKey(key) % m_buckets.size()]; assoc; assoc = assoc->next) {
            if (assoc->key == key)
                return assoc;
        }
        return nullptr;
    }

    const Assoc* FirstFrom(size_t bucket) const noexcept
    {
        for (; bucket < m_buckets.size(); ++bucket) {
            if (m_buckets[bucket])
                return m_buckets[bucket];
        }
        return nullptr;
    }

    std::vector<Assoc*> m_buckets;
    INT_PTR m_count = 0;
};
