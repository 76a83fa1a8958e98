#include "frmFolharo.hpp"

#include <new>

#include "export_command.hpp"
#include "platform/win32_utf16.hpp"

namespace folharo::app::win32 {
namespace {

constexpr wchar_t kClassName[] = L"Folharo";
constexpr wchar_t kCaption[] = L"Folharo";
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;

// Sizes in pixels at 96 dpi: the form's 4680 x 3195 twips and the button's
// 1733, 1350, 1215 x 495 twips. The program declares no DPI awareness, so
// Windows scales these on screens of other densities.
constexpr SIZE kClientSize = {312, 213};
constexpr RECT kCmdExportarBounds = {116, 90, 116 + 81, 90 + 33};

void ShowExportMessage(HWND owner, const ExportMessage& message) {
  const UINT icon = message.icon == ExportMessage::Icon::Information ? MB_ICONINFORMATION : MB_ICONWARNING;
  const std::wstring text = folharo::win32::ToUtf16(message.text).value_or(L"");
  const std::wstring title = folharo::win32::ToUtf16(message.title).value_or(L"");
  MessageBoxW(owner, text.c_str(), title.c_str(), icon | MB_OK);
}

void cmdExportar_Click(HWND window) {
  // No exception may cross the window procedure into the system's frames; the
  // only one possible here is want of memory for the box's texts, and then no
  // box can be shown anyway.
  try {
    RunExportCommand([window](const ExportMessage& message) { ShowExportMessage(window, message); });
  } catch (const std::bad_alloc&) {
  }
}

HWND CreateCmdExportar(HWND window) {
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
  const HWND button = CreateWindowExW(
      0, L"BUTTON", L"Exportar", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, kCmdExportarBounds.left,
      kCmdExportarBounds.top, kCmdExportarBounds.right - kCmdExportarBounds.left,
      kCmdExportarBounds.bottom - kCmdExportarBounds.top, window,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCmdExportarId)), instance, nullptr);
  if (button != nullptr) SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  return button;
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      return CreateCmdExportar(window) != nullptr ? 0 : -1;
    case WM_SETFOCUS:
      // A plain window keeps the focus itself; hand it to the first control of
      // the tab order, as a dialog does.
      SetFocus(GetDlgItem(window, kCmdExportarId));
      return 0;
    case DM_GETDEFID:
      // Enter presses cmdExportar, the only button.
      return MAKELRESULT(kCmdExportarId, DC_HASDEFID);
    case WM_COMMAND:
      if (LOWORD(wparam) == kCmdExportarId && HIWORD(wparam) == BN_CLICKED) {
        cmdExportar_Click(window);
        return 0;
      }
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

HWND CreateFrmFolharo(HINSTANCE instance) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = WindowProcedure;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = kClassName;
  if (RegisterClassExW(&window_class) == 0) return nullptr;

  RECT frame = {0, 0, kClientSize.cx, kClientSize.cy};
  if (!AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0)) return nullptr;
  return CreateWindowExW(0, kClassName, kCaption, kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                         frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
}

int RunMessageLoop(HWND window) {
  MSG message;
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(message.wParam);
    if (got == -1) return 1;
    if (IsDialogMessageW(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace folharo::app::win32
