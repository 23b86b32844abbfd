#pragma once
// Starts the local stand-in photo service (tools/flickr_standin.py) for one test and stops it.
// The service listens on 127.0.0.1 at a free port; tests steer it through its /control/ calls.
#include <windows.h>
#include <string>

class StandInService {
public:
    // Extra command-line arguments, e.g. L"--auto-authorize".
    explicit StandInService(const std::wstring& arguments = std::wstring());
    ~StandInService();

    StandInService(const StandInService&) = delete;
    StandInService& operator=(const StandInService&) = delete;

    bool IsRunning() const { return m_port != 0; }
    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::wstring Url(const std::wstring& path) const;

    // GET of a control path ("/control/log?format=text"); returns the answer body.
    std::string Control(const std::wstring& pathAndQuery) const;
    // The same on a connection of its own, never one that WinINet keeps for the process: after
    // an aborted upload that connection goes back to the pool, and a request sent on it would
    // arrive as the tail of the unfinished body.
    std::string ControlOnOwnConnection(const std::wstring& pathAndQuery) const;
    // POST of a JSON fault description to /control/fault.
    void InjectFault(const std::string& json) const;
    // The request log, one line per request and one indented line per header.
    std::string RequestLog() const { return Control(L"/control/log?format=text"); }
    void ClearLog() const { Control(L"/control/log?clear=1"); }

    static const wchar_t* ApiKey() { return L"0123456789abcdef0123456789abcdef"; }
    static const wchar_t* SharedSecret() { return L"0123456789abcdef"; }

private:
    std::string Request(const wchar_t* verb, const std::wstring& pathAndQuery,
                        const std::string& body) const;

    std::wstring m_portFile;   // Unix path
    int m_port = 0;
};
