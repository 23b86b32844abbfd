#pragma once
// The one path by which the zel components read a setting: the application object's
// configuration reader. While no configuration is loaded (tests without the real start-up)
// the default is the answer and setters store nothing.
#include "classlib/classlib.h"

CString KvReadSetting(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue);

// ---------------------------------------------------------------------------------------------
// Transfer settings of section "Internet_Settings". The getters store what they return in the
// profile unless it came from an override; the setters write the profile (REG_DWORD) directly,
// so an override in a configuration file still wins over what they store.

constexpr LPCWSTR kInternetSettingsSection = L"Internet_Settings";
constexpr int kDefaultBufferSize = 32768;
constexpr int kDefaultRetries = 3;
constexpr int kDefaultTimeout = 20000;          // milliseconds
constexpr int kDefaultCallbackTimeout = 250;    // milliseconds

int GetInternetBufferSize();
int GetInternetRetries();
int GetInternetTimeout();
int GetInternetCallbackTimeout();
void SetInternetBufferSize(int value);
void SetInternetRetries(int value);
void SetInternetTimeout(int value);
void SetInternetCallbackTimeout(int value);

// What a transfer uses of the settings. The stored values stay as the user wrote them; a value
// out of range is replaced here, and the replacement is logged.
//   buffer size: within 2 KiB .. 1 MiB (the dialog offers 2 .. 64 KiB; larger buffers are faster
//                on fast links, but a transfer must neither spin on 0 bytes nor take gigabytes);
//   retries:     below 0 gives 0 (as a DWORD it would be billions of tries);
//   time-out:    a value of 0 or below gives the default (WinINet would wait forever);
//   callback:    0 or below means a progress call after every chunk, given as 0.
constexpr int kMinTransferBufferSize = 2048;
constexpr int kMaxTransferBufferSize = 1048576;
int GetTransferBufferSize();
int GetTransferRetries();
int GetTransferTimeout();
int GetTransferCallbackInterval();

// The magic word that opens the hidden Internet settings dialog: "HookMagic", not written back.
constexpr LPCWSTR kDefaultHookMagic = L"knet";
CString GetInternetSettingsMagic();
// The magic word's callback: the hidden Internet settings dialog, modal, without parent.
void ShowInternetSettingsDialog();
