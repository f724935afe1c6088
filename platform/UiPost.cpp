#include "platform/UiPost.h"

#include <QObject>

namespace plat {

UiWindow::UiWindow(Handler handler) : context_(std::make_unique<QObject>()), handler_(std::move(handler)) {}

UiWindow::~UiWindow() = default;

bool UiWindow::Post(unsigned id, WParam wParam, LParam lParam) {
  // Queued calls bound to context_ are dropped by Qt when the context dies first.
  return QMetaObject::invokeMethod(
      context_.get(), [this, id, wParam, lParam] { handler_(id, wParam, lParam); }, Qt::QueuedConnection);
}

LParam RunCompletion(WParam callback, LParam argument) {
  if (CompletionFn fn = CompletionFromWParam(callback)) fn(argument);
  return 0;
}

}  // namespace plat
