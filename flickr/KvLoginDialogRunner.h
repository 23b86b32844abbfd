#pragma once
// How the Flickr login shows the service's authorisation page: the login dialog, run modally.
// The runner is replaceable so that hosts and tests without a screen can stand in for the user;
// how the dialog ended is never consulted.
#include "classlib/classlib.h"

#include <functional>

// What the login dialog is built with.
struct CKvLoginDialogRequest
{
    CString url;            // the authorisation page
    SIZE size = {0, 0};
    CString title;
    BOOL resizable = FALSE;
    BOOL mimeFilter = FALSE;
    BOOL autoClose = FALSE;
    CString userAgent;      // the browser's own; empty keeps the dialog's default
};

using KvLoginDialogRunner = std::function<void(const CKvLoginDialogRequest& request)>;

// The default runs CKvLoginDlg modally. An empty runner restores it. Returns the previous one.
KvLoginDialogRunner KvSetLoginDialogRunner(KvLoginDialogRunner runner);
// Shows the dialog through the current runner; returns when it has ended.
void KvRunLoginDialog(const CKvLoginDialogRequest& request);
