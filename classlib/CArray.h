#pragma once
// Growable array with MFC's CArray interface. A bad index throws CInvalidArgException*,
// running out of memory CMemoryException*.
#include <windows.h>
#include <new>
#include <utility>
#include <vector>
#include "classlib/CInvalidArgException.h"
#include "classlib/CMemoryException.h"
#include "classlib/CObject.h"

template <typename TYPE, typename ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
    CArray() = default;

    INT_PTR GetSize() const noexcept { return static_cast<INT_PTR>(m_items.size()); }
    INT_PTR GetCount() const noexcept { return GetSize(); }
    BOOL IsEmpty() const noexcept { return m_items.empty(); }
    INT_PTR GetUpperBound() const noexcept { return GetSize() - 1; }

    // New elements are value-initialised (zero for numbers and pointers, empty strings).
    void SetSize(INT_PTR newSize, INT_PTR growBy = -1)
    {
        (void)growBy;
        if (newSize < 0)
            AfxThrowInvalidArgException();
        Grow([&] { m_items.resize(static_cast<size_t>(newSize)); });
    }
    void FreeExtra() { Grow([&] { m_items.shrink_to_fit(); }); }
    void RemoveAll() noexcept { m_items.clear(); }

    const TYPE& GetAt(INT_PTR index) const { return m_items[Checked(index)]; }
    TYPE& GetAt(INT_PTR index) { return m_items[Checked(index)]; }
    void SetAt(INT_PTR index, ARG_TYPE item) { m_items[Checked(index)] = item; }
    const TYPE& ElementAt(INT_PTR index) const { return m_items[Checked(index)]; }
    TYPE& ElementAt(INT_PTR index) { return m_items[Checked(index)]; }
    const TYPE& operator[](INT_PTR index) const { return m_items[Checked(index)]; }
    TYPE& operator[](INT_PTR index) { return m_items[Checked(index)]; }

    const TYPE* GetData() const noexcept { return m_items.empty() ? nullptr : m_items.data(); }
    TYPE* GetData() noexcept { return m_items.empty() ? nullptr : m_items.data(); }

    // Sets an element, growing the array first when the index lies beyond its end.
    void SetAtGrow(INT_PTR index, ARG_TYPE item)
    {
        if (index < 0)
            AfxThrowInvalidArgException();
        TYPE copy(item);   // item may live in this array
        if (index >= GetSize())
            SetSize(index + 1);
        m_items[static_cast<size_t>(index)] = std::move(copy);
    }

    // Returns the index of the new element.
    INT_PTR Add(ARG_TYPE item)
    {
        TYPE copy(item);
        Grow([&] { m_items.push_back(std::move(copy)); });
        return GetSize() - 1;
    }

    // Returns the index of the first appended element.
    INT_PTR Append(const CArray& source)
    {
        const INT_PTR first = GetSize();
        if (&source == this) {
            const std::vector<TYPE> copy(m_items);
            Grow([&] { m_items.insert(m_items.end(), copy.begin(), copy.end()); });
        } else {
            Grow([&] { m_items.insert(m_items.end(), source.m_items.begin(), source.m_items.end()); });
        }
        return first;
    }

    void Copy(const CArray& source)
    {
        if (&source != this)
            Grow([&] { m_items = source.m_items; });
    }

    // Inserts count copies; an index beyond the end grows the array up to it first.
    void InsertAt(INT_PTR index, ARG_TYPE item, INT_PTR count = 1)
    {
        if (index < 0 || count <= 0)
            AfxThrowInvalidArgException();
        TYPE copy(item);
        if (index >= GetSize())
            SetSize(index);
        Grow([&] { m_items.insert(m_items.begin() + index, static_cast<size_t>(count), copy); });
    }

    void InsertAt(INT_PTR startIndex, const CArray* source)
    {
        if (!source || startIndex < 0)
            AfxThrowInvalidArgException();
        if (source->IsEmpty())
            return;
        const std::vector<TYPE> copy(source->m_items);
        if (startIndex >= GetSize())
            SetSize(startIndex);
        Grow([&] { m_items.insert(m_items.begin() + startIndex, copy.begin(), copy.end()); });
    }

    void RemoveAt(INT_PTR index, INT_PTR count = 1)
    {
        if (index < 0 || count < 0 || count > GetSize() - index)
            AfxThrowInvalidArgException();
        m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
    }

private:
    size_t Checked(INT_PTR index) const
    {
        if (index < 0 || index >= GetSize())
            AfxThrowInvalidArgException();
        return static_cast<size_t>(index);
    }

    template <typename F>
    static void Grow(F change)
    {
        try {
            change();
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        }
    }

    std::vector<TYPE> m_items;
};
