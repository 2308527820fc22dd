#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Vexila");
  QMainWindow window;
  window.setWindowTitle("Vexila");
  window.resize(1280, 820);
  window.show();
  return app.exec();
}
