#pragma once
// frmFolharo, the main window: caption "Folharo", a 312 x 213 client area and
// one push button, cmdExportar ("Exportar"), whose click runs the export command.

#include <windows.h>

namespace folharo::app::win32 {

// Control id of cmdExportar.
inline constexpr int kCmdExportarId = 100;

// Registers the window class "Folharo" and creates the window, not yet shown,
// at the system's default place. Null when Windows refuses either.
HWND CreateFrmFolharo(HINSTANCE instance);

// Dispatches messages, with the dialog keys (Tab, Space, Enter) working on the
// button, until the window is closed. Returns the exit code.
int RunMessageLoop(HWND window);

}  // namespace folharo::app::win32
