/*
 * Loads the web engine plugin on first demand and makes views from it. CreateView calls Load,
 * which returns at once when the interface pointer is already set. Otherwise it prepares the
 * engine for root, loads the plugin and casts its instance, then keeps either the interface and
 * the load time, or the cause of failure. A failure drops the loader, so the next CreateView tries
 * the whole load again.
 */
#include "ui/controls/WebViewModule.h"

#include <unistd.h>

#include <QElapsedTimer>
#include <utility>

#include "platform/install/ProgramFolder.h"
#include "platform/install/ProgramNames.h"
#include "ui/controls/IWebView.h"

namespace ui {

namespace {
constexpr int kLogError = 2;
constexpr int kLogInfo = 8;
}  // namespace

std::string WebViewModuleBesideProgram() {
  return plat::BesideExecutable(plat::installed::kWebViewModule);
}

bool PrepareWebEngineForRoot(const WebViewModule::Log& log) {
  // Only the effective user id counts.
  if (::geteuid() != 0)
    return false;
  // A value already in the environment, even "0", is left alone and nothing is logged.
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (log)
      log(kLogInfo,
          "web engine: the program runs as root, so the engine's page processes run without their "
          "sandbox (the engine refuses root with it)");
  }
  return true;
}

WebViewModule::WebViewModule(std::string path, Log log) : m_path(std::move(path)), m_log(std::move(log)) {}

// The module stays loaded until the process ends: the web engine cannot be unloaded.
WebViewModule::~WebViewModule() = default;

bool WebViewModule::Load() {
  if (m_module)
    return true;
  QElapsedTimer clock;
  clock.start();
  // Runs before the plugin is loaded, so the variable is already set when the engine starts.
  PrepareWebEngineForRoot(m_log);
  m_loader = std::make_unique<QPluginLoader>(QString::fromStdString(m_path));
  QObject* instance = m_loader->instance();
  m_module = qobject_cast<IWebViewModule*>(instance);
  if (!m_module) {
    // An instance of another kind is unloaded again. When there is no instance at all, the cause
    // is Qt's loader error text.
    m_failure = instance ? "not the program's web engine module" : m_loader->errorString().toStdString();
    if (instance)
      m_loader->unload();
    m_loader.reset();
    if (m_log)
      m_log(kLogError, "web engine module \"" + m_path + "\" not loaded: " + m_failure);
    return false;
  }
  m_failure.clear();
  m_module->SetLog(m_log);
  m_loadMs = clock.elapsed();
  if (m_log)
    m_log(kLogInfo, "web engine module loaded in " + std::to_string(m_loadMs) + " ms");
  return true;
}

IWebView* WebViewModule::CreateView(QWidget* parent) {
  if (!Load())
    return nullptr;
  return m_module->CreateView(parent);
}

}  // namespace ui
