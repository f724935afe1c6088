#pragma once
// Deletion of a window whose handlers run nested event loops. A handler that opens a message box or a
// modal dialog runs a nested loop, and in that loop anything may ask the window to go (the main frame
// closing at logout, a posted destroy): deleting it there, even with deleteLater(), which the nested
// loop itself carries out once the asking handler has returned, leaves the handler below working on
// freed memory when its loop returns. So the window holds a DeleteWhenIdle; each such handler holds a
// Scope while it runs, checks Requested() after every nested loop (and then stops its work), and the
// window is deleted with deleteLater() when the outermost handler has returned.
#include <QPointer>

class QObject;

namespace ui {

class DeleteWhenIdle {
 public:
  explicit DeleteWhenIdle(QObject& window) : m_window(&window) {}
  DeleteWhenIdle(const DeleteWhenIdle&) = delete;
  DeleteWhenIdle& operator=(const DeleteWhenIdle&) = delete;

  // Held by a handler for as long as it runs, nested loops included.
  class Scope {
   public:
    explicit Scope(DeleteWhenIdle& owner) : m_owner(owner) { ++m_owner.m_depth; }
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    DeleteWhenIdle& m_owner;
  };

  // Asks for the window's deletion (once is enough): deleteLater() now when no handler runs, else when
  // the last one returns.
  void Request();
  bool Requested() const { return m_requested; }
  // A handler of the window is running.
  bool Busy() const { return m_depth > 0; }

 private:
  void Schedule();

  QPointer<QObject> m_window;
  int m_depth = 0;
  bool m_requested = false;
  bool m_scheduled = false;
};

}  // namespace ui
