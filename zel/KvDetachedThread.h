#pragma once
// The transfer code's threads that outlive their request are the class library's detached
// threads (classlib/KvDetachedThread.h), the module's one way of keeping its code mapped.
#include "classlib/KvDetachedThread.h"
