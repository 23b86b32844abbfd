#pragma once
// A trackbar control of a dialog (MFC's CSliderCtrl).
#include <windows.h>
#include <commctrl.h>

#include "classlib/CWnd.h"

class CSliderCtrl : public CWnd
{
public:
    CSliderCtrl() = default;

    void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
    int GetRangeMin() const;
    int GetRangeMax() const;
    // A tick mark every frequency units (the control needs TBS_AUTOTICKS).
    void SetTicFreq(int frequency);
    void SetPos(int position);
    int GetPos() const;
};
