#pragma once
// The main window: one button, Exportar, that runs the export command and
// shows its message in a modal box.

#include <QWidget>

class QPushButton;

class frmFolharo : public QWidget {
 public:
  explicit frmFolharo(QWidget* parent = nullptr);

 private:
  void cmdExportar_Click();

  QPushButton* cmdExportar;
};
