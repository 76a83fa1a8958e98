#include "frmFolharo.hpp"

#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include "export_command.hpp"

namespace {

void ShowModal(QWidget* owner, const folharo::app::ExportMessage& message) {
  const QMessageBox::Icon icon = message.icon == folharo::app::ExportMessage::Icon::Warning
                                     ? QMessageBox::Warning
                                     : QMessageBox::Information;
  // The text's CR LF line breaks become the box's own.
  QString text = QString::fromStdString(message.text);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QMessageBox box(icon, QString::fromStdString(message.title), text, QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);  // a path is never markup
  box.exec();
}

}  // namespace

frmFolharo::frmFolharo(QWidget* parent) : QWidget(parent), cmdExportar(new QPushButton(this)) {
  setWindowTitle(QStringLiteral("Folharo"));
  resize(312, 213);  // 4680 x 3195 twips at 96 dpi; placed where the platform puts new windows

  cmdExportar->setObjectName(QStringLiteral("cmdExportar"));
  cmdExportar->setText(QStringLiteral("Exportar"));
  cmdExportar->setGeometry(116, 90, 81, 33);  // fixed: no layout moves it when the window is resized
  connect(cmdExportar, &QPushButton::clicked, this, [this] { cmdExportar_Click(); });
}

void frmFolharo::cmdExportar_Click() {
  // The box is modal and the writer lives until it is dismissed.
  folharo::app::RunExportCommand([this](const folharo::app::ExportMessage& message) { ShowModal(this, message); });
}
