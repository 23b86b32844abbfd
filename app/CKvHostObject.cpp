/*
 * Counts the living host objects and turns the step from 0 to 1 into a restart and the return to 0
 * into an early shut-down.
 */
#include "app/CKvHostObject.h"

#include "app/CKorvaZELApp.h"
#include "classlib/KvDetachedThread.h"
#include "classlib/KvHostCall.h"

#include <atomic>

namespace {

std::atomic<LONG> g_objects{0};

} // namespace

CKvHostObject::CKvHostObject()
{
    // The increment returns the new value atomically, so only one of several simultaneous
    // constructors sees 1.
    if (++g_objects == 1)
        if (CKorvaZELApp* app = KvGetApp())
            app->ReopenHostThreadParts();
}

CKvHostObject::~CKvHostObject()
{
    --g_objects;
}

void CKvHostObject::AfterRelease() noexcept
{
    if (g_objects.load() != 0 || DetachedThreadsRunning() == 0)
        return;
    KvHostCall([] {
        if (CKorvaZELApp* app = KvGetApp())
            app->CloseHostThreadParts();
    });
}

LONG CKvHostObject::Count() noexcept
{
    return g_objects.load();
}
