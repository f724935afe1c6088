#include "ui/controls/WebViewModule.h"

#include <unistd.h>

#include <QElapsedTimer>
#include <utility>

#include "platform/ProgramFolder.h"
#include "ui/controls/IWebView.h"

namespace ui {

namespace {
constexpr int kLogError = 2;
constexpr int kLogInfo = 8;
constexpr char kModuleFile[] = "tarvenix-webview.so";
}  // namespace

std::string WebViewModuleBesideProgram() {
  return plat::BesideExecutable(kModuleFile);
}

bool PrepareWebEngineForRoot(const WebViewModule::Log& log) {
  if (::geteuid() != 0)
    return false;
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (log)
      log(kLogInfo,
          "web engine: the program runs as root, so the engine's page processes run without their "
          "sandbox (the engine refuses root with it)");
  }
  return true;
}

WebViewModule::WebViewModule(std::string path, Log log) : path_(std::move(path)), log_(std::move(log)) {}

// The module stays loaded until the process ends: the web engine cannot be unloaded.
WebViewModule::~WebViewModule() = default;

bool WebViewModule::Load() {
  if (module_)
    return true;
  QElapsedTimer clock;
  clock.start();
  PrepareWebEngineForRoot(log_);
  loader_ = std::make_unique<QPluginLoader>(QString::fromStdString(path_));
  QObject* instance = loader_->instance();
  module_ = qobject_cast<IWebViewModule*>(instance);
  if (!module_) {
    failure_ = instance ? "not the program's web engine module" : loader_->errorString().toStdString();
    if (instance)
      loader_->unload();
    loader_.reset();
    if (log_)
      log_(kLogError, "web engine module \"" + path_ + "\" not loaded: " + failure_);
    return false;
  }
  failure_.clear();
  module_->SetLog(log_);
  loadMs_ = clock.elapsed();
  if (log_)
    log_(kLogInfo, "web engine module loaded in " + std::to_string(loadMs_) + " ms");
  return true;
}

IWebView* WebViewModule::CreateView(QWidget* parent) {
  if (!Load())
    return nullptr;
  return module_->CreateView(parent);
}

}  // namespace ui
