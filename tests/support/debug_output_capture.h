// Captures what the library writes to the system debug output while the
// object lives. On Windows every OutputDebugStringA call of the process is
// caught in a vectored exception handler (the service raises a debug-print
// exception that a debugger would see first; with none attached the handler
// takes it and resumes, so no debugger is needed), one string per call. On
// Linux standard error is redirected into a file and TVX_DEBUG_OUTPUT set
// (or unset, with enable = false) until the end, when its old value comes
// back; the text is split after each newline.
#pragma once

#include <string>
#include <vector>

namespace tvxtest {

class DebugOutputCapture {
public:
    explicit DebugOutputCapture(bool enable = true);
    ~DebugOutputCapture();
    DebugOutputCapture(const DebugOutputCapture&) = delete;
    DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

    // Ends the capture (once) and returns what was written.
    std::vector<std::string> Stop();

private:
    bool stopped_ = false;
    std::vector<std::string> strings_;
#ifndef _WIN32
    int savedError_ = -1;
    void* file_ = nullptr;
    bool wasSet_ = false;
    std::string previous_;  // TVX_DEBUG_OUTPUT before the capture
#else
    void* handler_ = nullptr;
#endif
};

}  // namespace tvxtest
