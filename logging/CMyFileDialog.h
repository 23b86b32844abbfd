#pragma once
// The save-log dialog: the default extension follows the filter chosen, "lgz" for the first
// (the compressed dump) and "log" for the others (the text export).
#include "classlib/CFileDialog.h"

class CMyFileDialog : public CFileDialog
{
public:
    using CFileDialog::CFileDialog;
    ~CMyFileDialog() override;

protected:
    void OnTypeChange() override;
};
