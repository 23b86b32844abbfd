#pragma once
// Saves what the (virtual) screen shows as a bitmap file, so that a person can look at a
// dialog as its user sees it. Tests never compare the pixels.
#include <string>

namespace kvtest {

// Writes the whole screen as an uncompressed 24-bit BMP file; false when it cannot.
bool SaveScreenImage(const std::wstring& path);

// The folder named by KV_SCREENSHOT_DIR (a Windows path, e.g. Z:\tmp\looks), or empty.
std::wstring ScreenImageFolder();

// With KV_SCREENSHOT_DIR set, saves the screen there as <name>.bmp; otherwise does nothing.
void SaveScreenWhenAsked(const std::wstring& name);

} // namespace kvtest
