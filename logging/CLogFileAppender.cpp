#include "logging/CLogFileAppender.h"

#include <io.h>
#include <memory>
#include <vector>

namespace {

constexpr size_t kMovePieceBytes = 65536;
constexpr wchar_t kByteOrderMark = 0xFEFF;

struct FileCloser
{
    void operator()(FILE* file) const { fclose(file); }
};
using CFilePtr = std::unique_ptr<FILE, FileCloser>;

bool IsLineEnd(wchar_t unit)
{
    return unit == L'\r' || unit == L'\n';
}

// Offset of the first line that starts at or after the start (a line starts after a line end;
// the unit before the start is looked at too); the file's length when no line starts before
// its end, -1 when a seek or read fails.
long long FirstKeptUnit(FILE* file, long long start)
{
    const long long from = start >= 2 ? start - 2 : start;
    if (_fseeki64(file, from, SEEK_SET) != 0)
        return -1;
    const long long length = _filelengthi64(_fileno(file));
    wchar_t unit = 0;
    bool lineEnd = false;
    for (;;) {
        if (fread(&unit, sizeof(unit), 1, file) != 1)
            return ferror(file) ? -1 : length;
        const long long at = _ftelli64(file) - static_cast<long long>(sizeof(unit));
        if (IsLineEnd(unit))
            lineEnd = true;
        else if (lineEnd && at >= start)
            return at;
    }
}

// Moves the bytes from the offset to the end to the start of the file; the moved length, or
// -1 when a step failed.
long long MoveToStart(FILE* file, long long from)
{
    std::vector<char> piece;
    try {
        piece.resize(kMovePieceBytes);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    long long written = 0;
    for (;;) {
        if (_fseeki64(file, from + written, SEEK_SET) != 0)
            return -1;
        const size_t got = fread(piece.data(), 1, piece.size(), file);
        if (got == 0)
            return ferror(file) ? -1 : written;
        if (_fseeki64(file, written, SEEK_SET) != 0 || fwrite(piece.data(), 1, got, file) != got)
            return -1;
        written += static_cast<long long>(got);
    }
}

// The error the failed call left, or the given one when it left none.
DWORD SystemErrorOr(DWORD fallback)
{
    const DWORD error = ::GetLastError();
    return error ? error : fallback;
}

// Unbuffered, so each write's count is what reached the file.
FILE* OpenAppendStream(const std::wstring& path)
{
    ::SetLastError(ERROR_SUCCESS);   // what a failure leaves names its cause
    FILE* file = _wfopen(path.c_str(), L"a+b");
    if (file)
        setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

} // namespace

CLogFileAppender::CLogFileAppender(const std::wstring& path, DWORD minimumSize, DWORD maximumSize)
    : m_path(path), m_minimumSize(minimumSize), m_maximumSize(maximumSize),
      m_health(std::make_shared<CLogFileHealth>())
{
}

bool CLogFileAppender::NeedsCutBack(FILE* file) const
{
    const long long minimum = m_minimumSize, maximum = m_maximumSize;
    if ((minimum == 0 && maximum == 0) || static_cast<int>(m_minimumSize) >= static_cast<int>(m_maximumSize))
        return false;
    return _filelengthi64(_fileno(file)) > maximum;
}

void CLogFileAppender::CutBack() const
{
    CFilePtr file(_wfopen(m_path.c_str(), L"r+b"));
    if (!file)
        return;
    const long long length = _filelengthi64(_fileno(file.get()));
    if (length < 0)
        return;
    // Whole code units from the start of the file, so an odd minimum never splits a unit.
    const long long start = (length > m_minimumSize ? length - m_minimumSize : 0) & ~1LL;
    const long long kept = FirstKeptUnit(file.get(), start);
    if (kept < 0)
        return;
    const long long moved = MoveToStart(file.get(), kept);
    if (moved < 0 || fflush(file.get()) != 0)
        return;
    _chsize_s(_fileno(file.get()), moved);
}

FILE* CLogFileAppender::OpenForAppend() const
{
    const bool existed = ::GetFileAttributesW(m_path.c_str()) != INVALID_FILE_ATTRIBUTES;
    FILE* file = OpenAppendStream(m_path);
    if (!file)
        return nullptr;
    if (!existed)
        fwrite(&kByteOrderMark, sizeof(kByteOrderMark), 1, file);
    if (!NeedsCutBack(file))
        return file;
    fclose(file);
    CutBack();
    return OpenAppendStream(m_path);
}

int CLogFileAppender::Append(const wchar_t* units, size_t count, int attempts) const
{
    const int result = AppendOnce(units, count, attempts);
    m_health->CheckStoreWhenDue();
    return result;
}

int CLogFileAppender::AppendOnce(const wchar_t* units, size_t count, int attempts) const
{
    CFilePtr file(OpenForAppend());
    if (!file) {
        m_health->NoteWrite(m_path, SystemErrorOr(ERROR_OPEN_FAILED));
        return 0;
    }
    size_t done = 0;
    ::SetLastError(ERROR_SUCCESS);
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        done += fwrite(units + done, sizeof(wchar_t), count - done, file.get());
        if (done == count) {
            m_health->NoteWrite(m_path, 0);
            return attempt;
        }
        clearerr(file.get());
    }
    m_health->NoteWrite(m_path, SystemErrorOr(ERROR_WRITE_FAULT));
    return attempts + 1;
}

bool CLogFileAppender::AppendLine(LPCWSTR line) const
{
    std::wstring text(line);
    text += L"\r\n";
    return Append(text.data(), text.size()) == 1;
}
