// folharo: the window with its Exportar button.

#include <QApplication>

#include "frmFolharo.hpp"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  frmFolharo window;
  window.show();
  return application.exec();
}
