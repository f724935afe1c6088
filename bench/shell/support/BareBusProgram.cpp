// The baseline of the start-up benchmark: a bare Qt widgets program that claims a name on the session
// bus and idles until SIGTERM.
//   tvx-bench-bare-bus-program <bus name>
#include <QApplication>
#include <QDBusConnection>
#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <bus name>\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  if (!QDBusConnection::sessionBus().registerService(QString::fromLocal8Bit(argv[1])))
    return 1;
  std::signal(SIGTERM, [](int) { std::_Exit(0); });
  return app.exec();
}
