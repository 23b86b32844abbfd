/*
 * Stores each element in its own heap node, linked both ways, and gives out the node's address as
 * its POSITION. Additions go through NewNode and Link, single removals through Unlink, so the
 * head, tail and count change together. Ensure turns a POSITION back into a node and rejects NULL
 * only; a position of a removed element, or of another list, is not detected.
 */
#pragma once
// Doubly linked list with MFC's CList interface, walked with POSITION values:
//   for (POSITION pos = list.GetHeadPosition(); pos; ) { CString& s = list.GetNext(pos); ... }
// Using an empty list's head or tail, or a NULL position, throws CInvalidArgException*.
#include <windows.h>
#include <new>
#include "classlib/CInvalidArgException.h"
#include "classlib/CMemoryException.h"
#include "classlib/CObject.h"
#include "classlib/Position.h"

template <typename TYPE, typename ARG_TYPE = const TYPE&>
class CList : public CObject {
public:
    CList() = default;
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const noexcept { return m_count; }
    INT_PTR GetSize() const noexcept { return m_count; }
    BOOL IsEmpty() const noexcept { return m_count == 0; }

    TYPE& GetHead() { return Ensure(m_head)->data; }
    const TYPE& GetHead() const { return Ensure(m_head)->data; }
    TYPE& GetTail() { return Ensure(m_tail)->data; }
    const TYPE& GetTail() const { return Ensure(m_tail)->data; }

    // The value is copied before the node is deleted; if the copy throws, the list is unchanged.
    TYPE RemoveHead()
    {
        Node* node = Ensure(m_head);
        TYPE value(node->data);
        Unlink(node);
        return value;
    }
    TYPE RemoveTail()
    {
        Node* node = Ensure(m_tail);
        TYPE value(node->data);
        Unlink(node);
        return value;
    }

    // The node is complete before Link changes a pointer, so a failed allocation or element copy
    // leaves the list as it was.
    POSITION AddHead(ARG_TYPE item) { return Link(NewNode(item), nullptr, m_head); }
    POSITION AddTail(ARG_TYPE item) { return Link(NewNode(item), m_tail, nullptr); }
    void AddHead(const CList* items)
    {
        if (!items)
            AfxThrowInvalidArgException();
        for (Node* node = items->m_tail; node; node = node->prev)
            AddHead(node->data);
    }
    void AddTail(const CList* items)
    {
        if (!items)
            AfxThrowInvalidArgException();
        // Marks where the original elements end. Appending the list 1, 2 to itself gives 1, 2, 1,
        // 2; without the mark the loop would go on into the nodes it has just added.
        Node* const last = items->m_tail;   // items may be this list
        for (Node* node = items->m_head; node; node = node->next) {
            AddTail(node->data);
            if (node == last)
                break;
        }
    }

    void RemoveAll() noexcept
    {
        while (m_head) {
            // Read before the delete, which frees the node holding it.
            Node* next = m_head->next;
            delete m_head;
            m_head = next;
        }
        m_tail = nullptr;
        m_count = 0;
    }

    POSITION GetHeadPosition() const noexcept { return ToPosition(m_head); }
    POSITION GetTailPosition() const noexcept { return ToPosition(m_tail); }

    // Returns the element at pos and moves pos on (to NULL after the last).
    TYPE& GetNext(POSITION& pos) { Node* node = Ensure(pos); pos = ToPosition(node->next); return node->data; }
    const TYPE& GetNext(POSITION& pos) const { Node* node = Ensure(pos); pos = ToPosition(node->next); return node->data; }
    TYPE& GetPrev(POSITION& pos) { Node* node = Ensure(pos); pos = ToPosition(node->prev); return node->data; }
    const TYPE& GetPrev(POSITION& pos) const { Node* node = Ensure(pos); pos = ToPosition(node->prev); return node->data; }

    TYPE& GetAt(POSITION pos) { return Ensure(pos)->data; }
    const TYPE& GetAt(POSITION pos) const { return Ensure(pos)->data; }
    void SetAt(POSITION pos, ARG_TYPE item) { Ensure(pos)->data = item; }
    // Ends the life of pos and its copies; positions of other elements stay good. To remove during
    // a GetNext walk, save the position before the call and remove that one: pos has moved on by
    // then.
    void RemoveAt(POSITION pos) { Unlink(Ensure(pos)); }

    // A NULL position means the head here and the tail in InsertAfter, so neither throws for it.
    POSITION InsertBefore(POSITION pos, ARG_TYPE item)
    {
        if (!pos)
            return AddHead(item);
        Node* at = Ensure(pos);
        return Link(NewNode(item), at->prev, at);
    }
    POSITION InsertAfter(POSITION pos, ARG_TYPE item)
    {
        if (!pos)
            return AddTail(item);
        Node* at = Ensure(pos);
        return Link(NewNode(item), at, at->next);
    }

    // First element equal to value after startAfter (from the head when NULL), or NULL.
    POSITION Find(ARG_TYPE value, POSITION startAfter = nullptr) const
    {
        // The search begins behind startAfter, so passing the last hit finds the next one. In 5,
        // 7, 5, Find(5) gives the first element, Find(5, first) the third, and a search after that
        // NULL.
        Node* node = startAfter ? Ensure(startAfter)->next : m_head;
        for (; node; node = node->next) {
            if (node->data == value)
                return ToPosition(node);
        }
        return nullptr;
    }

    // Position of the index-th element, or NULL when there is none.
    POSITION FindIndex(INT_PTR index) const noexcept
    {
        if (index < 0 || index >= m_count)
            return nullptr;
        Node* node = m_head;
        // Walks from the head, so the cost grows with the index.
        while (index-- > 0)
            node = node->next;
        return ToPosition(node);
    }

private:
    struct Node {
        explicit Node(ARG_TYPE item) : data(item) {}
        Node* next = nullptr;
        Node* prev = nullptr;
        TYPE data;
    };

    static Node* NewNode(ARG_TYPE item)
    {
        try {
            return new Node(item);
        } catch (const std::bad_alloc&) {
            // Turns a failed allocation into the library's exception pointer; other exceptions
            // from copying the element pass through.
            AfxThrowMemoryException();
        }
    }

    static POSITION ToPosition(Node* node) noexcept { return reinterpret_cast<POSITION>(node); }
    static Node* Ensure(POSITION pos)
    {
        if (!pos)
            AfxThrowInvalidArgException();
        return reinterpret_cast<Node*>(pos);
    }
    static Node* Ensure(Node* node) { return Ensure(ToPosition(node)); }

    // Puts node between two neighbours; a missing one means an end of the list, and m_head or
    // m_tail is set instead. In an empty list both are NULL, so both ends become the new node.
    POSITION Link(Node* node, Node* prev, Node* next) noexcept
    {
        node->prev = prev;
        node->next = next;
        (prev ? prev->next : m_head) = node;
        (next ? next->prev : m_tail) = node;
        ++m_count;
        return ToPosition(node);
    }

    // Joins the neighbours, or moves the ends, before the node is freed. For a sole element both
    // ends become NULL.
    void Unlink(Node* node) noexcept
    {
        (node->prev ? node->prev->next : m_head) = node->next;
        (node->next ? node->next->prev : m_tail) = node->prev;
        delete node;
        --m_count;
    }

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    INT_PTR m_count = 0;
};
