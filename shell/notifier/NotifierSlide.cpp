/*
 * Slides a notifier window in from the edge of the work area where the taskbar sits, keeps it
 * there for a while, then slides it back out. The current state is also the id of its timer:
 * kAppearing and kDisappearing each move one step per tick, kShowing times the stay, and kHidden
 * has no timer. Show can be called in any state. Dismiss starts the slide out and writes "1"; a
 * slide out that ends without Dismiss writes "0".
 */
#include "shell/notifier/NotifierSlide.h"

namespace shell {

// A work area narrower than the screen means a side taskbar, on the right when the area starts at
// 0: a screen 1920 wide with work 0..1860 gives kEdgeRight. A shorter area that does not start at
// 0 means top; anything else, including a full-screen area, means bottom.
int TaskbarEdge(const ScreenRect& work, int screenWidth, int screenHeight) {
  if (work.Width() < screenWidth)
    return work.left == 0 ? kEdgeRight : kEdgeLeft;
  if (work.Height() < screenHeight && work.top != 0)
    return kEdgeTop;
  return kEdgeBottom;
}

NotifierSlide::NotifierSlide(plat::TimerSet& timers, NotifierSurface& surface)
    : m_timers(timers), m_surface(surface) {}

void NotifierSlide::KillStateTimer() {
  // The running timer's id is the state value, and kHidden has no timer to kill.
  if (m_nState != kHidden)
    m_timers.KillTimer(static_cast<unsigned>(m_nState));
}

void NotifierSlide::PlaceCurrent() {
  m_surface.Place(m_nCurX, m_nCurY, m_nSkinWidth, m_nSkinHeight);
}

void NotifierSlide::Show(const ScreenRect& work, int screenWidth, int screenHeight) {
  m_dwTimeToShow = 500;
  m_dwTimeToHide = 500;
  m_work = work;
  m_nPlacement = TaskbarEdge(work, screenWidth, screenHeight);
  const bool sideways = m_nPlacement == kEdgeLeft || m_nPlacement == kEdgeRight;
  switch (m_nState) {
    case kHidden: {
      m_surface.ShowWindow();
      // The ticks are spread over the 500 ms: at the bottom, height 120 and step 4 give 30 steps
      // of 16 ms each. A step larger than the skin gives 0 steps, and the whole time becomes a
      // single tick.
      const int steps = (sideways ? m_nSkinWidth : m_nSkinHeight) / m_nStep;
      m_dwShowEvents = steps > 0 ? m_dwTimeToShow / static_cast<uint32_t>(steps) : m_dwTimeToShow;
      m_dwHideEvents = steps > 0 ? m_dwTimeToHide / static_cast<uint32_t>(steps) : m_dwTimeToHide;
      switch (m_nPlacement) {
        // The start position lies just outside the work area on the taskbar's side, at the corner
        // beside it.
        case kEdgeRight:
          m_nStartX = work.right;
          m_nStartY = work.bottom - m_nSkinHeight;
          break;
        case kEdgeLeft:
          m_nStartX = work.left - m_nSkinWidth;
          m_nStartY = work.bottom - m_nSkinHeight;
          break;
        case kEdgeTop:
          m_nStartX = work.right - m_nSkinWidth;
          m_nStartY = work.top - m_nSkinHeight;
          break;
        default:
          m_nStartX = work.right - m_nSkinWidth;
          m_nStartY = work.bottom;
          break;
      }
      m_nCurX = m_nStartX;
      m_nCurY = m_nStartY;
      m_nState = kAppearing;
      m_timers.SetTimer(kAppearing, m_dwShowEvents);
      break;
    }
    case kAppearing:
      m_surface.Repaint();
      break;
    // New content while the window is shown arms kShowing again with the full stay.
    case kShowing:
      m_surface.Repaint();
      m_timers.SetTimer(kShowing, m_dwTimeToStay);
      break;
    // A slide out is stopped: the window snaps back to its fully shown place and stays again.
    case kDisappearing:
      m_timers.KillTimer(kDisappearing);
      m_timers.SetTimer(kShowing, m_dwTimeToStay);
      switch (m_nPlacement) {
        case kEdgeRight:
          m_nCurX = work.right - m_nSkinWidth;
          break;
        case kEdgeLeft:
          m_nCurX = work.left;
          break;
        case kEdgeTop:
          m_nCurY = work.top;
          break;
        default:
          m_nCurY = work.bottom - m_nSkinHeight;
          break;
      }
      PlaceCurrent();
      m_surface.Repaint();
      break;
  }
}

void NotifierSlide::Hide() {
  KillStateTimer();
  m_surface.Place(0, 0, 0, 0);
  m_surface.HideWindow();
  m_nState = kHidden;
}

void NotifierSlide::Dismiss() {
  KillStateTimer();
  m_nState = kDisappearing;
  m_timers.SetTimer(kDisappearing, m_dwHideEvents);
  // Marks the notice as acted on, so the end of the slide out does not write "0".
  m_bActed = true;
  m_surface.WriteCheckMsg("1");
}

void NotifierSlide::OnTimer(unsigned id) {
  switch (id) {
    case kAppearing: {
      m_nState = kAppearing;
      bool moved = true;
      switch (m_nPlacement) {
        case kEdgeBottom:
          // The window moves until it is a full skin height above the start: start 1040, height
          // 120 and step 4 stop once Y reaches 920, after 30 ticks.
          moved = m_nCurY > m_nStartY - m_nSkinHeight;
          if (moved)
            m_nCurY -= m_nStep;
          break;
        case kEdgeTop:
          moved = m_nCurY - m_nStartY < m_nSkinHeight;
          if (moved)
            m_nCurY += m_nStep;
          break;
        case kEdgeRight:
          moved = m_nCurX > m_nStartX - m_nSkinWidth;
          if (moved)
            m_nCurX -= m_nStep;
          break;
        default:
          moved = m_nCurX - m_nStartX < m_nSkinWidth;
          if (moved)
            m_nCurX += m_nStep;
          break;
      }
      if (moved) {
        m_timers.SetTimer(kAppearing, m_dwShowEvents);
      } else {
        m_nState = kShowing;
        m_timers.SetTimer(kShowing, m_dwTimeToStay);
      }
      PlaceCurrent();
      break;
    }
    case kShowing:
      // The stay is over, so the slide out starts.
      m_timers.KillTimer(kShowing);
      m_timers.SetTimer(kDisappearing, m_dwHideEvents);
      break;
    case kDisappearing: {
      m_nState = kDisappearing;
      bool moved = true;
      switch (m_nPlacement) {
        case kEdgeBottom:
          // The slide out runs back until the start position is reached again.
          moved = m_nCurY < m_nStartY;
          if (moved)
            m_nCurY += m_nStep;
          break;
        case kEdgeTop:
          moved = m_nCurY > m_nStartY;
          if (moved)
            m_nCurY -= m_nStep;
          break;
        case kEdgeRight:
          moved = m_nCurX < m_nStartX;
          if (moved)
            m_nCurX += m_nStep;
          break;
        default:
          moved = m_nCurX > m_nStartX;
          if (moved)
            m_nCurX -= m_nStep;
          break;
      }
      if (moved) {
        m_timers.SetTimer(kDisappearing, m_dwHideEvents);
        PlaceCurrent();
      } else {
        // Once fully out, the window is hidden, and "0" is written unless Dismiss ran.
        Hide();
        if (!m_bActed)
          m_surface.WriteCheckMsg("0");
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace shell
