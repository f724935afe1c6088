#pragma once
// The web engine module as the program sees it. The browser of the web dialogs (CExplorer1 on
// QtWebEngine) is a Qt plugin, "tarvenix-webview.so" beside the executable, loaded the first time a
// web view is asked for: the resident program starts and idles without the web engine, and a
// missing or broken module costs a page, never the program.
//
// As root the engine's sandbox refuses to start (and would end the whole process), so before the
// first load the engine is told to run without it, the way it supports for root, and that is logged.
#include <QPluginLoader>

#include <memory>
#include <string>

#include "ui/controls/IWebViewModule.h"

namespace ui {

class IWebView;

class WebViewModule {
 public:
  using Log = IWebViewModule::Log;

  // `path`: the module's file; `log`: where the loader's and the module's lines go.
  WebViewModule(std::string path, Log log);
  ~WebViewModule();
  WebViewModule(const WebViewModule&) = delete;
  WebViewModule& operator=(const WebViewModule&) = delete;

  // A web view in `parent`, loading the module first when it is not loaded yet; null when the module
  // cannot be loaded (missing, not this program's module, failing to load), with the cause logged and
  // kept in Failure(). A failed load is tried again on the next call.
  IWebView* CreateView(QWidget* parent);

  bool IsLoaded() const { return m_module != nullptr; }
  // Why the last load failed ("" after a successful one).
  const std::string& Failure() const { return m_failure; }
  // How long the successful load took, in milliseconds.
  qint64 LoadMilliseconds() const { return m_loadMs; }

 private:
  bool Load();

  std::string m_path;
  Log m_log;
  std::unique_ptr<QPluginLoader> m_loader;
  IWebViewModule* m_module = nullptr;  // owned by the loader's instance
  std::string m_failure;
  qint64 m_loadMs = 0;
};

// The module's file beside the running executable.
std::string WebViewModuleBesideProgram();
// Before the web engine starts: as root, asks the engine to run without its sandbox (unless the
// environment already says so) and returns true; false for any other user.
bool PrepareWebEngineForRoot(const WebViewModule::Log& log);

}  // namespace ui
