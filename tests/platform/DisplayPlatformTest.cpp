// The windowing platform the programs ask Qt for, from the session's display variables: X11 before
// Wayland where the session offers both (XWayland), offscreen last, and a platform the user named kept
// as it is.
#include "platform/display/DisplayPlatform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using plat::DisplayPlatform;

// Sets or clears the three variables for one case and puts back what the test had.
class DisplayEnvironment {
 public:
  DisplayEnvironment() {
    for (int i = 0; i < 3; ++i)
      if (const char* value = std::getenv(kNames[i]))
        m_saved[i] = value;
  }
  ~DisplayEnvironment() {
    for (int i = 0; i < 3; ++i)
      Set(kNames[i], m_saved[i] ? m_saved[i]->c_str() : nullptr);
  }
  static void Set(const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  static std::optional<std::string> Chosen() {
    const char* value = std::getenv("QT_QPA_PLATFORM");
    return value ? std::optional<std::string>(value) : std::nullopt;
  }

 private:
  static constexpr const char* kNames[3] = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"};
  std::optional<std::string> m_saved[3];
};

TEST(DisplayPlatformTest, X11ComesFirstWhereTheSessionOffersItAndTheUsersChoiceWins) {
  struct Case {
    const char* name;
    const char* given;    // QT_QPA_PLATFORM before
    const char* wayland;  // WAYLAND_DISPLAY
    const char* x11;      // DISPLAY
    const char* chosen;   // QT_QPA_PLATFORM after, null when unset
  };
  const Case cases[] = {
      {"a Wayland session with XWayland", nullptr, "wayland-0", ":0", "xcb;wayland;offscreen"},
      {"Wayland alone", nullptr, "wayland-0", nullptr, "wayland;offscreen"},
      {"X11 alone", nullptr, nullptr, ":0", "xcb;offscreen"},
      {"no display", nullptr, nullptr, nullptr, "offscreen"},
      {"the user's Wayland", "wayland", "wayland-0", ":0", "wayland;offscreen"},
      {"the user's offscreen", "offscreen", "wayland-0", ":0", "offscreen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayEnvironment environment;
    DisplayEnvironment::Set("QT_QPA_PLATFORM", c.given);
    DisplayEnvironment::Set("WAYLAND_DISPLAY", c.wayland);
    DisplayEnvironment::Set("DISPLAY", c.x11);
    const DisplayPlatform platform;
    EXPECT_EQ(DisplayEnvironment::Chosen(), c.chosen ? std::optional<std::string>(c.chosen) : std::nullopt);
  }
}

// What the programs say when the displays the environment named could not be opened.
TEST(DisplayPlatformTest, TheDisplaysThatCouldNotBeOpenedAreNamed) {
  DisplayEnvironment environment;
  DisplayEnvironment::Set("QT_QPA_PLATFORM", nullptr);
  DisplayEnvironment::Set("WAYLAND_DISPLAY", "wayland-9");
  DisplayEnvironment::Set("DISPLAY", ":87");
  const DisplayPlatform platform;
  EXPECT_EQ(platform.Unopened(QStringLiteral("offscreen")).toStdString(),
            "DISPLAY=:87, WAYLAND_DISPLAY=wayland-9");
  EXPECT_TRUE(platform.Unopened(QStringLiteral("xcb")).isEmpty());
  EXPECT_FALSE(DisplayPlatform::WindowsSeen(QStringLiteral("offscreen")));
  EXPECT_TRUE(DisplayPlatform::WindowsSeen(QStringLiteral("xcb")));
}

}  // namespace
