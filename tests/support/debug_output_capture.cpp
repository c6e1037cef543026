/*
 * Captures debug output by changing state that belongs to the whole process, with a separate
 * constructor and Stop() for each platform. The Windows handler is a plain function, so it reaches
 * the object through gCaptured, which points at one capture at a time. The other branch swaps the
 * standard error descriptor and reads the temporary file only in Stop(). The destructor also calls
 * Stop(), and stopped_ makes the teardown run once, so later calls return the same strings_.
 */
#include "debug_output_capture.h"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tvxtest {

#ifdef _WIN32

namespace {

// The exception OutputDebugStringA raises: parameter 0 is the length with
// the terminating zero, parameter 1 the string.
constexpr DWORD kDebugPrint = 0x40010006;

std::vector<std::string>* gCaptured = nullptr;

LONG CALLBACK CatchDebugPrint(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (record->ExceptionCode != kDebugPrint || record->NumberParameters < 2 || !gCaptured)
        return EXCEPTION_CONTINUE_SEARCH;
    const std::size_t length = static_cast<std::size_t>(record->ExceptionInformation[0]);
    const char* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
    // The length counts the terminating zero, so "abc" arrives as 4 and is stored as 3 characters;
    // the test for 0 keeps the subtraction from wrapping.
    gCaptured->emplace_back(text, length ? length - 1 : 0);
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

DebugOutputCapture::DebugOutputCapture(bool) {
    gCaptured = &strings_;
    handler_ = AddVectoredExceptionHandler(1, &CatchDebugPrint);
}

std::vector<std::string> DebugOutputCapture::Stop() {
    if (!stopped_) {
        stopped_ = true;
        if (handler_) RemoveVectoredExceptionHandler(handler_);
        gCaptured = nullptr;
    }
    return strings_;
}

#else

DebugOutputCapture::DebugOutputCapture(bool enable) {
    std::fflush(stderr);
    FILE* file = std::tmpfile();
    if (!file) std::abort();
    file_ = file;
    // This duplicate keeps the original standard error reachable once dup2 replaces the
    // descriptor; Stop() puts it back and closes it.
    savedError_ = dup(STDERR_FILENO);
    dup2(fileno(file), STDERR_FILENO);
    if (const char* value = std::getenv("TVX_DEBUG_OUTPUT")) {
        wasSet_ = true;
        previous_ = value;
    }
    if (enable)
        setenv("TVX_DEBUG_OUTPUT", "1", 1);
    else
        unsetenv("TVX_DEBUG_OUTPUT");
}

std::vector<std::string> DebugOutputCapture::Stop() {
    if (!stopped_) {
        stopped_ = true;
        if (wasSet_)
            setenv("TVX_DEBUG_OUTPUT", previous_.c_str(), 1);
        else
            unsetenv("TVX_DEBUG_OUTPUT");
        // Flushed while the descriptor still leads to the file, so buffered text is captured and
        // not sent to the restored standard error.
        std::fflush(stderr);
        dup2(savedError_, STDERR_FILENO);
        close(savedError_);
        FILE* file = static_cast<FILE*>(file_);
        std::rewind(file);
        std::string text;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
        std::fclose(file);
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find('\n', start);
            // The newline stays with its piece and a last line without one is kept: "a\nb" gives
            // "a\n" and "b".
            const std::size_t next = end == std::string::npos ? text.size() : end + 1;
            strings_.push_back(text.substr(start, next - start));
            start = next;
        }
    }
    return strings_;
}

#endif

DebugOutputCapture::~DebugOutputCapture() { Stop(); }

}  // namespace tvxtest
