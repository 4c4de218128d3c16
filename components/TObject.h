// The root of the component layer's classes and its event types.
//
// Event handlers are plain callables. A handler that is empty does nothing
// when the event happens. Handlers run on the user-interface thread; an
// exception that leaves a handler started by the user (a click, a paint) is
// caught at dispatch and shown by the application's default error handler
// (TApplication.h). A handler started from code (TToolButton::Click) lets
// the exception pass to its caller.
#ifndef HERBAL_COMPONENTS_TOBJECT_H_
#define HERBAL_COMPONENTS_TOBJECT_H_

#include <functional>

class TObject {
 public:
  virtual ~TObject() = default;
};

class TTreeNode;

using TNotifyEvent = std::function<void(TObject* Sender)>;
// The tree view's "image index of a node needed" event.
using TTVExpandedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;

// Binds a method of `target` as an event handler, the way a form attaches
// its handlers to its components.
template <class T>
TNotifyEvent Bind(T* target, void (T::*method)(TObject*)) {
  return [target, method](TObject* sender) { (target->*method)(sender); };
}
template <class T>
TTVExpandedEvent Bind(T* target, void (T::*method)(TObject*, TTreeNode*)) {
  return [target, method](TObject* sender, TTreeNode* node) { (target->*method)(sender, node); };
}

#endif  // HERBAL_COMPONENTS_TOBJECT_H_
