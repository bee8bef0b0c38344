/*
 * Checks which pins count as missing, using a real file in a folder under the temporary directory
 * that the test creates and removes.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>

#include "base/text.h"
#include "bar/pin_rules.h"

namespace vm {
namespace {

TEST(PinCheck, RealFileSystem) {
    wchar_t tmp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, tmp);
    const std::filesystem::path dir = std::filesystem::path(tmp) / L"velmoran-pin-check";
    // Does not fail when the folder is left over from an interrupted run.
    std::filesystem::create_directories(dir);
    const std::filesystem::path here = dir / L"here.exe";
    { std::ofstream(here) << "x"; }
    EXPECT_EQ(check_pin_target(wide_to_utf8(here.wstring())), PinTarget::Present);
    EXPECT_EQ(check_pin_target(wide_to_utf8((dir / L"gone.exe").wstring())), PinTarget::Missing);
    // A missing parent folder counts just like a missing file.
    EXPECT_EQ(check_pin_target(wide_to_utf8((dir / L"no-dir" / L"gone.exe").wstring())),
              PinTarget::Missing);
    // Shell ids are not file paths, so they are reported as present.
    EXPECT_EQ(check_pin_target("shell:AppsFolder\\Contoso.App_1!App"), PinTarget::Present);
    EXPECT_EQ(check_pin_target("::{645FF040-5081-101B-9F08-00AA002F954E}"), PinTarget::Present);
    // Refused for another reason than "not found": the pin stays.
    EXPECT_NE(check_pin_target("c:\\bad<name>.exe"), PinTarget::Missing);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vm
