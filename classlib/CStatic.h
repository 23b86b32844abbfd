#pragma once
// A static control of a dialog.
#include <windows.h>

#include "classlib/CHandleT.h"
#include "classlib/CWnd.h"

// A GDI bitmap that its owner deletes.
using CBitmapHandle = CHandleT<HBITMAP, &::DeleteObject>;

class CStatic : public CWnd
{
public:
    CStatic() = default;
    // The static shows the bitmap (it does not take it over); returns the previous one.
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;
};
