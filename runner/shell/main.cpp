#include <QApplication>
#include <QMainWindow>

#include "media/morvelin_native_plugin.h"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Vexila");
  media::registerMorvelinNativePlugin();
  QMainWindow window;
  window.setWindowTitle("Vexila");
  window.resize(1280, 820);
  window.show();
  return app.exec();
}
