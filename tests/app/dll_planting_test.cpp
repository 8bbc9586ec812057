// DLLs planted beside the installer are never loaded, even when Wine is told to prefer
// DLLs found beside the program (as Windows does). Wine reads that preference from the
// Unix environment it was started with, so CTest sets WINEDLLOVERRIDES for this program.
#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/test_files.h"

namespace {

const char* const kPlantedNames[] = {"gdiplus", "comctl32", "msimg32", "uxtheme", "dwmapi", "winmm", "cryptbase"};

class DllPlanting : public ::testing::Test {
 protected:
  void SetUp() override {
    char overrides[512] = {};
    GetEnvironmentVariableA("WINEDLLOVERRIDES", overrides, sizeof(overrides));
    for (const char* name : kPlantedNames) {
      ASSERT_NE(std::string(overrides).find(name), std::string::npos) << "not native-first: " << name;
    }
    for (const char* program : {"QuillonSetup.exe", "naive_gdiplus.exe"}) {
      ASSERT_TRUE(CopyFileA((ProgramFolder() + program).c_str(), (scratch_ / program).c_str(), FALSE)) << program;
    }
    for (const char* name : kPlantedNames) {
      Text planted = scratch_ / (std::string(name) + ".dll");
      ASSERT_TRUE(CopyFileA((ProgramFolder() + "planted.dll").c_str(), planted.c_str(), FALSE)) << name;
    }
  }

  std::string LoadedMarks() const {
    std::string marks;
    for (const char* name : kPlantedNames) {
      if (PathExists(scratch_ / (std::string(name) + ".dll.loaded"))) marks += std::string(name) + " ";
    }
    return marks;
  }

  ScratchFolder scratch_{"planting"};
};

TEST_F(DllPlanting, TheTestSeesANaiveProgramLoadAPlantedGdiplus) {
  ChildProcess naive("\"" + (scratch_ / "naive_gdiplus.exe") + "\"");
  ASSERT_TRUE(naive.Wait(20000).has_value());
  EXPECT_NE(LoadedMarks().find("gdiplus"), std::string::npos);
}

TEST_F(DllPlanting, TheInstallerLoadsNoneOfThem) {
  ChildProcess installer("\"" + (scratch_ / "QuillonSetup.exe") + "\"");
  HWND window = WaitForWindow(installer.id(), "Quillon·安装程序", 20000);
  ASSERT_NE(window, nullptr);
  Sleep(1000);  // start-up has loaded GDI+ by now
  PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(installer.Wait(20000), std::optional<DWORD>(0));
  EXPECT_EQ(LoadedMarks(), "");
}

}  // namespace
