// The window under the offscreen platform. The export command writes next to
// the running program, so the file appears next to this test program.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>

#include "frmFolharo.hpp"

namespace {

// What the message box showed while it was open.
struct SeenBox {
  bool seen = false;
  bool modal = false;
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
};

QMessageBox* OpenMessageBox() {
  if (auto* modal = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) return modal;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) return box;
  }
  return nullptr;
}

// Arms a check that runs once the box is up: records it, runs `while_open`,
// then dismisses it with its OK button.
void WhenBoxOpens(SeenBox& seen, const std::function<void(QMessageBox&)>& while_open) {
  QTimer::singleShot(0, [&seen, while_open] {
    QMessageBox* box = OpenMessageBox();
    if (box == nullptr) return;  // the caller sees seen.seen == false
    seen.seen = true;
    seen.modal = QApplication::activeModalWidget() == box;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.buttons = box->standardButtons();
    while_open(*box);
    box->button(QMessageBox::Ok)->click();
  });
}

}  // namespace

class FrmFolharoTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    output_ = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("exemp_excel.xls"));
    QDir().rmdir(output_);
    QFile::remove(output_);
  }
  void cleanup() {
    QDir().rmdir(output_);
    QFile::remove(output_);
  }

  void showsTheWindowAndItsButton() {
    frmFolharo window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.windowTitle(), QStringLiteral("Folharo"));
    QCOMPARE(window.size(), QSize(312, 213));
    QVERIFY(!window.testAttribute(Qt::WA_Moved));  // the platform places it

    auto* button = window.findChild<QPushButton*>(QStringLiteral("cmdExportar"));
    QVERIFY(button != nullptr);
    QCOMPARE(window.findChildren<QWidget*>().size(), 1);
    QCOMPARE(button->text(), QStringLiteral("Exportar"));
    QCOMPARE(button->geometry(), QRect(116, 90, 81, 33));
    QVERIFY(button->focusPolicy() & Qt::TabFocus);
    QCOMPARE(window.nextInFocusChain(), button);

    window.resize(600, 400);
    QTRY_COMPARE(window.size(), QSize(600, 400));
    QCOMPARE(button->geometry(), QRect(116, 90, 81, 33));
  }

  void aClickExportsAndConfirmsInAModalBox() {
    frmFolharo window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* button = window.findChild<QPushButton*>(QStringLiteral("cmdExportar"));
    QVERIFY(button != nullptr);

    SeenBox seen;
    qint64 size_while_open = -1;
    bool second_export_ran = false;
    bool second_box_seen = false;
    WhenBoxOpens(seen, [&](QMessageBox& box) {
      size_while_open = QFileInfo(output_).size();
      // A click on the window while the box is open must not start another
      // export: remove the file and see whether it comes back.
      QFile::remove(output_);
      QTimer::singleShot(200, [&box, &second_box_seen] {
        // Only reached if a second export opened a box of its own.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
          if (qobject_cast<QMessageBox*>(widget) != nullptr && widget != &box && widget->isVisible()) {
            second_box_seen = true;
            widget->close();
          }
        }
      });
      QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
      QTest::qWait(300);
      second_export_ran = QFileInfo::exists(output_);
      QCOMPARE(QApplication::activeModalWidget(), &box);
    });
    QTest::mouseClick(button, Qt::LeftButton);

    // The click returns once the box has been dismissed: the press is over.
    QVERIFY(seen.seen);
    QVERIFY(seen.modal);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(seen.title, QStringLiteral("Excel Class"));
    QCOMPARE(seen.text, QStringLiteral("Excel BIFF Spreadsheet created.\nFilename: ") + output_);
    QCOMPARE(seen.icon, QMessageBox::Information);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(size_while_open, 982);
    QVERIFY(!second_export_ran);
    QVERIFY(!second_box_seen);
  }

  void aFailedExportWarns() {
    QVERIFY(QDir().mkdir(output_));  // a folder where the file should go
    frmFolharo window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    SeenBox seen;
    WhenBoxOpens(seen, [](QMessageBox&) {});
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdExportar")), Qt::LeftButton);

    QVERIFY(seen.seen);
    QVERIFY(seen.modal);
    QCOMPARE(seen.title, QStringLiteral("Excel Class"));
    QCOMPARE(seen.text, QStringLiteral("Excel BIFF Spreadsheet not created.\nFilename: ") + output_ +
                            QStringLiteral("\nError 75: Path/File access error"));
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  }

 private:
  QString output_;
};

QTEST_MAIN(FrmFolharoTest)
#include "frmFolharo_test.moc"
