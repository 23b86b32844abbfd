#pragma once
// The zip object of the maker's zip library (KvZip_u.dll), as the module uses it. Its export
// "CreateZipInstance" takes no arguments and returns the object with one reference, or null.
#include "logging/IKvZipCallback.h"

struct IKvZip : public IUnknown
{
    // Extracts every entry into the folder (ending with a backslash).
    STDMETHOD(Extract)(LPCWSTR archivePath, LPCWSTR destinationFolder, IKvZipCallback* callback) = 0;
    STDMETHOD(Reserved)() = 0;   // not called by the module
    STDMETHOD(Add)(LPCWSTR archivePath, LPCWSTR* filePaths, int count, IKvZipCallback* callback) = 0;
};

using PFN_CreateZipInstance = IKvZip* (*)();
