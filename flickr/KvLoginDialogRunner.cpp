#include "flickr/KvLoginDialogRunner.h"

#include "logging/basic_log.h"

namespace {

// The default until the browser dialog is part of the module: nothing can be shown, as with a
// dialog whose browser could not be created.
void NoDialog(const CKvLoginDialogRequest& /*request*/)
{
    BasicLog_Write(g_pBasicLog, LOG_WARNING, L"Login: no login dialog available, the authorisation page is not shown");
}

KvLoginDialogRunner& Runner()
{
    static KvLoginDialogRunner runner = NoDialog;
    return runner;
}

} // namespace

KvLoginDialogRunner KvSetLoginDialogRunner(KvLoginDialogRunner runner)
{
    KvLoginDialogRunner previous = Runner();
    Runner() = runner ? std::move(runner) : KvLoginDialogRunner(NoDialog);
    return previous;
}

void KvRunLoginDialog(const CKvLoginDialogRequest& request)
{
    const KvLoginDialogRunner runner = Runner();
    runner(request);
}
