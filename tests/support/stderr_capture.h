#pragma once
// Standard error of this process sent to a scratch file while the capture lives.
#include <windows.h>

#include <string>

#include "support/temp_dir.h"

namespace vm::test {

class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    // Everything written so far.
    std::string text() const;

private:
    TempDir dir_{L"vm-stderr"};
    HANDLE file_ = INVALID_HANDLE_VALUE;
    HANDLE saved_ = nullptr;
};

}  // namespace vm::test
