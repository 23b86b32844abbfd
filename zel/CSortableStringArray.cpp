#include "zel/CSortableStringArray.h"

#include <algorithm>
#include <vector>

namespace {

// Code unit by code unit as unsigned 16-bit numbers; a prefix sorts first.
bool OrdinalLess(const CString& a, const CString& b)
{
    const wchar_t* pa = a;
    const wchar_t* pb = b;
    return std::lexicographical_compare(pa, pa + a.GetLength(), pb, pb + b.GetLength(),
                                        [](wchar_t x, wchar_t y) {
                                            return static_cast<unsigned short>(x) < static_cast<unsigned short>(y);
                                        });
}

} // namespace

void CSortableStringArray::Sort()
{
    const INT_PTR count = GetSize();
    if (count < 2)
        return;
    std::vector<CString> items;
    items.reserve(static_cast<size_t>(count));
    for (INT_PTR i = 0; i < count; ++i)
        items.push_back(GetAt(i));
    std::sort(items.begin(), items.end(), OrdinalLess);
    for (INT_PTR i = 0; i < count; ++i)
        SetAt(i, items[static_cast<size_t>(i)]);
}
