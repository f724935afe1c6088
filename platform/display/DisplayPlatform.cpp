#include "platform/display/DisplayPlatform.h"

#include <QStringList>
#include <utility>

namespace plat {
namespace {

// Platforms that need no display.
bool WithoutDisplay(const QString& platform) {
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

}  // namespace

DisplayPlatform::DisplayPlatform() {
  QStringList platforms = qEnvironmentVariable("QT_QPA_PLATFORM").split(QLatin1Char(';'), Qt::SkipEmptyParts);
  // A platform named with its options ("xcb:option") counts by its name.
  for (const QString& platform : platforms) {
    if (WithoutDisplay(platform.section(QLatin1Char(':'), 0, 0)))
      return;
  }
  QStringList named;
  if (!platforms.isEmpty())
    named << QStringLiteral("QT_QPA_PLATFORM=") + platforms.join(QLatin1Char(';'));
  const bool chosen = !platforms.isEmpty();
  // X11 first: under a Wayland session with XWayland the windows can be placed and raised there.
  for (const auto& [variable, platform] :
       {std::pair{"DISPLAY", "xcb"}, std::pair{"WAYLAND_DISPLAY", "wayland"}}) {
    const QString display = qEnvironmentVariable(variable);
    if (display.isEmpty())
      continue;
    named << QLatin1String(variable) + QLatin1Char('=') + display;
    if (!chosen)
      platforms << QLatin1String(platform);
  }
  platforms << QStringLiteral("offscreen");
  if (platforms.size() > 1)
    m_named = named.join(QStringLiteral(", "));
  qputenv("QT_QPA_PLATFORM", platforms.join(QLatin1Char(';')).toLocal8Bit());
}

bool DisplayPlatform::WindowsSeen(const QString& platformName) {
  return !WithoutDisplay(platformName);
}

QString DisplayPlatform::Unopened(const QString& platformName) const {
  return m_named.isEmpty() || WindowsSeen(platformName) ? QString() : m_named;
}

}  // namespace plat
