#pragma once
// Busy bytes of the process heap, where the blocks the system allocates for a caller
// (LocalAlloc, CoTaskMemAlloc) live: a test compares them around repeated calls to see a leak.
#include <windows.h>

inline SIZE_T ProcessHeapBusyBytes()
{
    const HANDLE heap = ::GetProcessHeap();
    SIZE_T busy = 0;
    ::HeapLock(heap);
    PROCESS_HEAP_ENTRY entry = {};
    while (::HeapWalk(heap, &entry)) {
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
            busy += entry.cbData;
    }
    ::HeapUnlock(heap);
    return busy;
}

// How much the heap grew from before (0 when it shrank).
inline SIZE_T ProcessHeapGrowthSince(SIZE_T before)
{
    const SIZE_T after = ProcessHeapBusyBytes();
    return after > before ? after - before : 0;
}
