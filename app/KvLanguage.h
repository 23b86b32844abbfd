#pragma once
// Windows language ids with their English names and the language codes that web services are
// told (language, hyphen, region).
#include "classlib/classlib.h"

struct KvLanguageEntry
{
    wchar_t name[40];   // language and, after a hyphen, the region
    wchar_t code[6];    // lower case; most regional rows carry a region part
    DWORD id;           // LANGID
};

// The first row; the table ends with a row whose name is empty.
const KvLanguageEntry* GetLanguageTable();

// Code of the first row with that id; empty when none has it.
CString GetLanguageCode(LANGID id);

// Region part of the code ("de-de" -> "de"/"DE"); a code without region gives its language part.
CString GetLanguageCountry(LANGID id, BOOL upper);

// Language part of the code ("de-de" -> "de"/"DE").
CString GetLanguagePrimary(LANGID id, BOOL lower);
