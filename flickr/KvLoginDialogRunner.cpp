#include "flickr/KvLoginDialogRunner.h"

#include "logging/basic_log.h"
#include "zel/KvLoginDlg.h"

namespace {

// The login dialog, modal over the main window. Where it cannot show (no screen, no browser)
// it ends at once; either way the caller asks the service what the user granted.
void ShowLoginDialog(const CKvLoginDialogRequest& request)
{
    try {
        CKvLoginDlg dialog(AfxGetMainWnd(), request.url, request.size, request.title, request.resizable,
                           request.mimeFilter, request.autoClose);
        if (!request.userAgent.IsEmpty())
            dialog.GetBrowserWindow().CKvHttpFile::SetUserAgent(request.userAgent);
        const INT_PTR result = dialog.DoModal();
        BasicLog_Write(g_pBasicLog, LOG_DEBUG, L"Login: the login dialog ended with %ld", static_cast<long>(result));
    } catch (CException* e) {
        e->Delete();
        BasicLog_Write(g_pBasicLog, LOG_ERR, L"Login: the login dialog could not be shown");
    }
}

KvLoginDialogRunner& Runner()
{
    static KvLoginDialogRunner runner = ShowLoginDialog;
    return runner;
}

} // namespace

KvLoginDialogRunner KvSetLoginDialogRunner(KvLoginDialogRunner runner)
{
    KvLoginDialogRunner previous = Runner();
    Runner() = runner ? std::move(runner) : KvLoginDialogRunner(ShowLoginDialog);
    return previous;
}

void KvRunLoginDialog(const CKvLoginDialogRequest& request)
{
    const KvLoginDialogRunner runner = Runner();
    runner(request);
}
