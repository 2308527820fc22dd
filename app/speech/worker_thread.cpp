/*
 * Each object owns one std::thread. Destruction raises the stop flag and joins the thread, and
 * post queues a callable onto the object's own thread through Qt's event loop.
 */
#include "speech/worker_thread.h"

#include <QMetaObject>

namespace vexila {

WorkerThread::WorkerThread(QObject *parent) : QObject(parent) {}

WorkerThread::~WorkerThread() {
  _stop = true;
  if (_thread.joinable()) _thread.join();
}

void WorkerThread::start(std::function<void()> task) { _thread = std::thread(std::move(task)); }

void WorkerThread::post(std::function<void()> fn) {
  QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

}  // namespace vexila
