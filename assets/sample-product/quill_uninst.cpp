// The sample product's uninstaller: asks before it does anything, and only says so.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int answer = MessageBoxA(nullptr, "确定要卸载 Quillon 吗？", "Quillon 卸载", MB_YESNO | MB_ICONQUESTION);
  if (answer == IDYES) {
    MessageBoxA(nullptr, "请从控制面板的“程序和功能”中卸载 Quillon。", "Quillon 卸载", MB_OK);
  }
  return 0;
}
