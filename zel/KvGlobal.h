#pragma once
// Free helpers shared by every component: modules and version resources, folders and file
// names, the default browser, strings, URLs, entities, streams, bounded copies into host
// records and a message pump. They keep no state between calls, report failure by an empty
// string, FALSE or 0, and never throw for bad input (only the class library's memory
// exception passes through).
#include "classlib/classlib.h"

#include <objidl.h>

#include <vector>

#include "zel/CKvTickTimer.h"
#include "zel/CSortableStringArray.h"

// ---------------------------------------------------------------------------------------------
// Modules and version resources

// Full path of the host program's executable (the process's main module).
CString GetExeFilePath();
// Full path of the given module (the plug-in's instance or the localisation library).
CString GetModuleFilePath(HMODULE hModule);

// In each of these an empty path stands for the host executable.
// Language id of the first entry of the file's translation table; 0 without one.
WORD GetFileLanguage(CString strPath);
// Value of a string of the version resource for its first translation entry; "" when missing.
CString GetVersionInfoString(CString strPath, LPCTSTR pszValueName);
// "ProductVersion" without blanks and with "," turned into ".", e.g. "2.1.0.33".
CString GetProductVersion(CString strPath);
// "ProductName" unchanged.
CString GetProductName(CString strPath);
// GetProductVersion of a module already mapped (loaded, or as data): read from its mapping, the
// file is not opened again. A null module is the host executable.
CString GetModuleProductVersion(HMODULE hModule);

// ---------------------------------------------------------------------------------------------
// Paths and folders (folder results end with "\\")

// "C:" or "C:\\" of an existing local, removable, remote, CD-ROM or RAM drive.
BOOL IsDriveRoot(LPCTSTR pszPath);
// TRUE for an existing folder; wildcards never match.
BOOL IsDirectory(LPCTSTR pszPath);
// Makes sure the folder and its parents exist; TRUE when it existed or its last level was made.
BOOL CreateDirectoryRecursive(LPCTSTR pszPath);
// Creates base and base\\name; returns "base\\name\\" or "" on failure.
CString CreateSubFolder(LPCTSTR pszBase, LPCTSTR pszName);
// The shell folder of a CSIDL number; "\\" when the shell does not know it.
CString GetSpecialFolderPath(int nCsidl);
// "<application data>\\KORVA\\", created when missing; common or the user's roaming folder.
CString GetMakerDataFolder(BOOL bCommon);
// "<maker folder>\\<name>\\", created when missing; an empty name takes the host's product
// name with blanks as "_". "KORVA_" is removed from the name.
CString GetProductDataFolder(LPCTSTR pszName, BOOL bCommon);
// Rewrites the text so that it can serve as a file path (drops or replaces characters that
// file names cannot hold, keeps a drive letter's colon and a "\\?\" prefix, drops components
// of dots alone such as ".."). Empty when the result would be longer than 259 characters
// (32,766 with the prefix): a cut path would name another file.
void MakeValidPath(CString& strPath);

// ---------------------------------------------------------------------------------------------
// File names

// File title plus extension (bWithExtension) or the title alone.
CString GetFileNameOfPath(LPCTSTR pszPath, BOOL bWithExtension);
// Root and folder ("C:\\Data\\") when bFull, else the root alone ("C:").
CString GetDirOfPath(LPCTSTR pszPath, BOOL bFull);
// File name to use for a download of the URL; with a parameter name, that parameter's text.
CString GetFileNameFromUrl(const CString& strUrl, LPCTSTR pszParamName);

// ---------------------------------------------------------------------------------------------
// Browser and registry

// Opens an http or https URL in the user's browser and brings a browser window to the front.
// Any other kind of address is ignored. Silent on every failure.
void OpenUrlInBrowser(LPCTSTR pszUrl);
// Command line for a browser's open command: the command up to its "%1" placeholder, a blank
// and the URL as one argument in double quotes, as the C runtime's argument rules read it.
// FALSE (nothing to run) for a URL holding a double quote or a control character, or a
// command line longer than 519 characters.
BOOL FormBrowserCommandLine(LPCTSTR pszCommand, LPCTSTR pszUrl, CString& strCommandLine);
// Starts a formed command line with its window maximised; FALSE when it could not start.
BOOL StartBrowserCommandLine(const CString& strCommandLine);
// Reads the unnamed value of a subkey into a buffer of MAX_PATH characters ("" when none);
// returns the error code of opening the key.
LONG RegQueryDefaultValue(HKEY hRoot, LPCTSTR pszSubKey, LPTSTR pszValue /* [MAX_PATH] */);

// ---------------------------------------------------------------------------------------------
// Strings

// Empties the array, then appends the tokens between runs of delimiters; with bTrim each token
// is trimmed (and kept even when that leaves it empty).
void SplitString(CStringArray& arrTokens, const CString& strText, BOOL bTrim, LPCTSTR pszDelimiters);
// New GUID as 8-4-4-16 lower-case hex digits; "" when none can be made.
CString NewGuidString(GUID* pGuid = nullptr);
// Short size text under the user's decimal separator: "1024", "2 KB", "1.91 MB"... "" above
// 1024 TB or for a NULL pointer (a negative signed count is printed as it is).
CString FormatByteSize(const LONGLONG* pBytes);
CString FormatByteSize(const ULONGLONG* pBytes);

// ---------------------------------------------------------------------------------------------
// URLs

CString UrlEncode(const CString& strText);
CString UrlDecode(const CString& strText);
// URL + ("&" or "?") + name + "=" + value; with bEncode name and value are URL-encoded from
// their UTF-8 bytes (ASCII as UrlEncode escapes it).
CString AddUrlParameter(const CString& strUrl, LPCTSTR pszName, LPCTSTR pszValue, BOOL bEncode);
// Rest of the first query token holding the name: "=42" for "id=42" and "id".
CString GetUrlParameter(const CString& strUrl, LPCTSTR pszName);

// ---------------------------------------------------------------------------------------------
// Entities and markup (each changes the string in place and returns the replacements made)

int EncodeUmlautEntities(CString& strText);
int DecodeHtmlEntities(CString& strText);
// TRUE when the text begins with an entity that DecodeHtmlEntities replaces.
BOOL StartsDecodedEntity(LPCWSTR pszText);
int BrToNewline(CString& strText);
int EscapeSpecialXmlChars(CString& strText);

// ---------------------------------------------------------------------------------------------
// Streams and host records

// Whole content of the stream read as ANSI text, logged at LOG_DEBUG; the stream is left at
// its start. NULL gives "".
CString StreamToString(IStream* pStream);
// Zero-fills a fixed UTF-16 field of cbDest bytes and returns how many characters of the
// source to copy so that the field stays terminated; 0 (field untouched) for a NULL field or
// an empty source.
// A cut never parts a surrogate pair: a pair across it is left out whole.
size_t PrepareBoundedCopy(LPWSTR pszDest, size_t cbDest, const CString& strSource);
// PrepareBoundedCopy and the copy itself: the field holds the source cut to its capacity less
// one character, zero-filled behind it.
void BoundedCopy(LPWSTR pszDest, size_t cbDest, const CString& strSource);
// How many UTF-16 units of a text of nLength units to keep within nMaxUnits without cutting a
// surrogate pair: all when they fit, else nMaxUnits, or one less when that would part a pair.
int CharacterCut(LPCWSTR pszText, int nLength, int nMaxUnits);

// ---------------------------------------------------------------------------------------------
// UTF-8 on the wire

// The text's UTF-8 bytes, without terminator, up to a NUL in the text; empty when there are
// none or the conversion fails.
std::vector<char> ToUtf8(const CString& text);
// The number of UTF-8 bytes of the text, without terminator; 0 for an empty text or when it
// cannot be converted.
int GetUtf8Length(const CString& strText);
// Writes the text's UTF-8 bytes, without terminator, through the file's Write (which may
// throw); nothing for a NULL file or an empty text.
void WriteStringAsUtf8(CFile* pFile, const CString& strText);

// ---------------------------------------------------------------------------------------------
// Message pump

// Removes and dispatches the calling thread's messages whose id lies in the range until none
// is left, for at most CKvMessagePump::kSliceMs or what is left of the transfer's deadline
// (classlib/CKvMessagePump.h); 0 to 0 takes all. A quit request is left in the queue for the
// owner's loop.
void PumpMessages(UINT nFirstMessage, UINT nLastMessage);
