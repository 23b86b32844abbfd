#pragma once
// The log file output that keeps file access off the logging thread: Write copies the line
// into one of two buffers, and a writer thread of the output appends the other buffer to the
// file and swaps them every 100 milliseconds. When the buffers or the thread are missing,
// every line is written directly. What the writer finds the file to allow is said at the next
// line logged, on the logging thread (CLogFileHealth): the writer itself never logs.
#include "classlib/CHandleT.h"
#include "logging/CDelayedLogBuffers.h"
#include "logging/C_BasicLog_LogOut_File.h"

class C_BasicLog_LogOut_File_Delayed : public C_BasicLog_LogOut_File
{
public:
    static constexpr DWORD kStopTimeoutMs = 10000;
    static constexpr DWORD kStartWaitMs = 500;

    C_BasicLog_LogOut_File_Delayed(LPCWSTR path, int level, DWORD minimumSize, DWORD maximumSize,
                                   LPCWSTR password = kDefaultPassword);
    // Stops the writer thread (waiting at most the stop time-out), then enciphers and packs.
    ~C_BasicLog_LogOut_File_Delayed() override;

    void Write(int level, LPCWSTR line) override;

    // Bytes of each of the two buffers for an output level.
    static DWORD BufferBytesForLevel(int level);
    // The longest wait for the writer at destruction; 0 restores kStopTimeoutMs (for tests).
    static void SetStopTimeout(DWORD milliseconds);
    // Code units of each buffer; 0 while lines are written directly.
    DWORD GetBufferCapacity() const { return m_buffers ? m_buffers->GetCapacity() : 0; }

private:
    bool WriterAlive() const;
    void StopWriter();

    CDelayedLogBuffers* m_buffers;   // shared with the writer thread
    CKernelHandle m_thread;
};
