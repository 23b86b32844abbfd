#include "logging/CMyFileDialog.h"

CMyFileDialog::~CMyFileDialog() = default;

void CMyFileDialog::OnTypeChange()
{
    SetDefExt(GetFilterIndex() < 2 ? L"lgz" : L"log");
}
