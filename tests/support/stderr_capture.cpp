/*
 * Swaps the process's standard error handle for a scratch file until destruction; text() rereads
 * that file from its start.
 */
#include "support/stderr_capture.h"

#include <fstream>
#include <sstream>

namespace vm::test {

StderrCapture::StderrCapture() {
    // Sharing lets text() open the file while this handle is still open for writing.
    file_ = CreateFileW(dir_.file(L"stderr.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        CREATE_ALWAYS, 0, nullptr);
    saved_ = GetStdHandle(STD_ERROR_HANDLE);
    if (file_ != INVALID_HANDLE_VALUE) SetStdHandle(STD_ERROR_HANDLE, file_);
}

StderrCapture::~StderrCapture() {
    // Put back first, so standard error doesn't name a closed handle.
    SetStdHandle(STD_ERROR_HANDLE, saved_);
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

std::string StderrCapture::text() const {
    std::ifstream in(dir_.fs_path() / L"stderr.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace vm::test
