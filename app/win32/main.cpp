// Folharo for Windows: shows frmFolharo; closing it ends the program.

#include <windows.h>

#include "frmFolharo.hpp"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show_command) {
  const HWND window = folharo::app::win32::CreateFrmFolharo(instance);
  if (window == nullptr) return 1;
  ShowWindow(window, show_command);
  UpdateWindow(window);
  return folharo::app::win32::RunMessageLoop(window);
}
