#pragma once
// The hidden dialog in which a support person changes the transfer settings: buffer size on a
// slider (2 to 64 KiB), retries, time-out and progress interval in three fields. OK stores all
// four; Cancel stores nothing.
#include "classlib/CDialog.h"
#include "classlib/CSliderCtrl.h"
#include "classlib/classlib.h"

class CKvInternetSettings : public CDialog
{
public:
    explicit CKvInternetSettings(CWnd* parent = nullptr);
    ~CKvInternetSettings() override;

    const AFX_MSGMAP* GetMessageMap() const override { return GetThisMessageMap(); }
    static const AFX_MSGMAP* GetThisMessageMap();

    static constexpr int kSliderMin = 2;     // kilobytes
    static constexpr int kSliderMax = 64;
    static constexpr int kSliderTick = 2;

    CSliderCtrl m_BufferSizeSlider;
    CString m_strBufferSizeLabel;
    UINT m_nRetries;
    UINT m_nTimeout;
    UINT m_nCallbackTimeout;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT OnHScroll(WPARAM wParam, LPARAM lParam);

private:
    void SetLabelFromSlider();
};
