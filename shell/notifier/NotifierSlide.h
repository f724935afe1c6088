#pragma once
// The notifier's slide as a state machine without widgets: 0 hidden, 1 appearing, 2 showing, 3
// disappearing; the running timer's id equals the state. It moves the window one step (2 pixels) per
// tick from the edge where the task bar is into the work area, stays, and slides back out. Timers come
// from a TimerSet (a fake in tests) and the window is reached through NotifierSurface.
#include <cstdint>

#include "platform/threads/TimerSet.h"

namespace shell {

struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive, as a work area
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

enum NotifierEdge {
  kEdgeTop = 1,
  kEdgeLeft = 2,
  kEdgeRight = 3,
  kEdgeBottom = 4
};

// The task bar's edge from the work area and the screen's size.
int TaskbarEdge(const ScreenRect& work, int screenWidth, int screenHeight);

class NotifierSurface {
 public:
  virtual ~NotifierSurface() = default;
  virtual void ShowWindow() = 0;
  virtual void HideWindow() = 0;
  // Places the window (top-left, size) without activating it.
  virtual void Place(int x, int y, int width, int height) = 0;
  virtual void Repaint() = 0;
  // Sched.ini [Alimi] CheckMsg.
  virtual void WriteCheckMsg(const char* value) = 0;
};

class NotifierSlide {
 public:
  enum State {
    kHidden = 0,
    kAppearing = 1,
    kShowing = 2,
    kDisappearing = 3
  };

  NotifierSlide(plat::TimerSet& timers, NotifierSurface& surface);

  void SetSkinSize(int width, int height) {
    m_nSkinWidth = width;
    m_nSkinHeight = height;
  }
  void SetStayTime(uint32_t ms) { m_dwTimeToStay = ms; }
  // A new text was put in: slides in, or keeps the window out longer, by state.
  void Show(const ScreenRect& work, int screenWidth, int screenHeight);
  void Hide();
  // The close corner or a link: slides out now; later slide-outs write nothing.
  void Dismiss();
  void OnTimer(unsigned id);

  int State() const { return m_nState; }
  int Placement() const { return m_nPlacement; }
  int X() const { return m_nCurX; }
  int Y() const { return m_nCurY; }
  int StartX() const { return m_nStartX; }
  int StartY() const { return m_nStartY; }
  uint32_t ShowInterval() const { return m_dwShowEvents; }
  uint32_t HideInterval() const { return m_dwHideEvents; }
  bool Acted() const { return m_bActed; }
  void ClearActed() { m_bActed = false; }

 private:
  void KillStateTimer();
  void PlaceCurrent();

  plat::TimerSet& m_timers;
  NotifierSurface& m_surface;
  int m_nState = kHidden;
  bool m_bActed = false;
  int m_nSkinWidth = 0;
  int m_nSkinHeight = 0;
  uint32_t m_dwTimeToShow = 500;
  uint32_t m_dwTimeToStay = 180000;
  uint32_t m_dwTimeToHide = 500;
  uint32_t m_dwShowEvents = 0;
  uint32_t m_dwHideEvents = 0;
  int m_nStartX = 0, m_nStartY = 0, m_nCurX = 0, m_nCurY = 0;
  int m_nPlacement = kEdgeBottom;
  int m_nStep = 2;
  ScreenRect m_work;
};

}  // namespace shell
