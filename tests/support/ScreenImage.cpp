/*
 * Copies the primary screen into a memory bitmap, converts that to 24-bit rows and writes them
 * behind the two BMP headers. SaveScreenWhenAsked is the entry for tests: it acts only when the
 * environment names a folder, and passes the finished path to SaveScreenImage, which takes size
 * and pixels from ReadScreen.
 */
#include "support/ScreenImage.h"

#include "classlib/CHandleT.h"
#include "support/WindowDC.h"

#include <windows.h>

#include <cstdlib>
#include <vector>

namespace kvtest {

namespace {

using CMemoryDC = CHandleT<HDC, &::DeleteDC>;
using CGdiBitmap = CHandleT<HBITMAP, &::DeleteObject>;

// The screen's pixels as bottom-up 24-bit rows, each padded to four bytes, as a BMP file holds them.
bool ReadScreen(int width, int height, BITMAPINFOHEADER& header, std::vector<BYTE>& pixels)
{
    CWindowDC screen(nullptr);
    if (!screen.Get())
        return false;
    CMemoryDC memory(::CreateCompatibleDC(screen.Get()));
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and one
    // compatible with it would lose the colours.
    CGdiBitmap bitmap(::CreateCompatibleBitmap(screen.Get(), width, height));
    if (!memory || !bitmap)
        return false;
    // The earlier object is selected back before GetDIBits, which requires that the bitmap is not
    // selected into a DC.
    const HGDIOBJ previous = ::SelectObject(memory, bitmap);
    // CAPTUREBLT brings in layered windows lying over the others.
    const BOOL copied = ::BitBlt(memory, 0, 0, width, height, screen.Get(), 0, 0, SRCCOPY | CAPTUREBLT);
    ::SelectObject(memory, previous);
    if (!copied)
        return false;

    header = {};
    header.biSize = sizeof(header);
    header.biWidth = width;
    // A positive height asks for bottom-up rows.
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // Rounds a row up to a multiple of four: at width 1366 the pixels take 4098 bytes and the row
    // 4100.
    const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    header.biSizeImage = stride * static_cast<DWORD>(height);
    pixels.assign(header.biSizeImage, 0);
    BITMAPINFO info = {};
    info.bmiHeader = header;
    // GetDIBits returns the number of rows it copied, so a partial copy counts as failure.
    return ::GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS) == height;
}

} // namespace

bool SaveScreenImage(const std::wstring& path)
{
    const int width = ::GetSystemMetrics(SM_CXSCREEN);
    const int height = ::GetSystemMetrics(SM_CYSCREEN);
    BITMAPINFOHEADER header;
    std::vector<BYTE> pixels;
    if (width <= 0 || height <= 0 || !ReadScreen(width, height, header, pixels))
        return false;

    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;   // "BM"
    // The pixels follow both headers directly: 14 + 40 = 54 bytes in.
    file.bfOffBits = sizeof(file) + sizeof(header);
    file.bfSize = file.bfOffBits + header.biSizeImage;
    CFileHandle out(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!out)
        return false;
    DWORD written = 0;
    // The chain stops at the first write that fails or falls short.
    return ::WriteFile(out, &file, sizeof(file), &written, nullptr) && written == sizeof(file) &&
           ::WriteFile(out, &header, sizeof(header), &written, nullptr) && written == sizeof(header) &&
           ::WriteFile(out, pixels.data(), header.biSizeImage, &written, nullptr) && written == header.biSizeImage;
}

std::wstring ScreenImageFolder()
{
    const wchar_t* folder = _wgetenv(L"KV_SCREENSHOT_DIR");
    return folder ? std::wstring(folder) : std::wstring();
}

void SaveScreenWhenAsked(const std::wstring& name)
{
    std::wstring folder = ScreenImageFolder();
    if (folder.empty())
        return;
    // A folder Z:\tmp\looks and the name dialog give Z:\tmp\looks\dialog.bmp. Only the last folder
    // level is created, so its parent must exist.
    if (folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
    ::CreateDirectoryW(folder.c_str(), nullptr);   // an existing folder is no failure
    // The result is ignored: a picture that cannot be saved does not fail the test.
    SaveScreenImage(folder + name + L".bmp");
}

} // namespace kvtest
