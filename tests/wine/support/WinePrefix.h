#pragma once
// A fresh Wine prefix in a temporary folder, registered with the build's tarvenix-wine, and the running of
// Windows programs (and Wine's own commands) in it: without a display, Mono or Gecko, with arguments and
// files in UTF-8, their programs reaching a chosen session bus. Made once and shared by many runs: a
// prefix's first start takes most of half a minute.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <string>

namespace tvxtest {

struct WineRun {
  int code = -1;  // the exit code; -1 when it crashed or did not end in time
  std::string out;
  std::string err;
};

class WinePrefix {
 public:
  static constexpr int kBoundMs = 120000;

  // What running the bridge in a prefix needs and is missing here ("" when nothing is).
  static std::string Missing();

  // Makes the prefix (wineboot) and registers the build's bridge in it; false with `failure` set.
  bool Make(std::string& failure);
  // Uses the existing prefix at `path` instead (which stays) and registers the build's bridge in it.
  bool Use(const QString& path);
  // Ends every process of the prefix.
  void End();

  WineRun Register(const QString& action) {
    return Run({QStringLiteral(TVX_WINE_DIR "/tarvenix-wine"), action}, {});
  }
  // Runs a command in the prefix, its programs reaching the session bus at `bus` (none: the caller's).
  WineRun Run(const QStringList& command, const QString& bus, int boundMs = kBoundMs) const;
  // Gives a process the prefix's environment (to start it the caller's own way).
  void Prepare(QProcess& process, const QString& bus) const;

  // A path of the machine as the prefix names it (its drive Z: is the root).
  static QString Windows(const QString& path);
  QString Folder() const { return m_folder.path(); }
  // The prefix's own folder.
  const QString& Path() const { return m_path; }

 private:
  QTemporaryDir m_folder;
  QString m_path;
};

// The bridge's Windows test client of the build (a billing program in miniature, 64-bit).
inline constexpr char kWineClient[] = TVX_WINE_CLIENT;

}  // namespace tvxtest
