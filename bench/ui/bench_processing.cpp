// bench_processing: does the window stay alive while recognition uses the machine's cores?
// The processing view is shown at 1280 × 820 while a recognition of a 2-minute clip runs
// with a base-size model (random weights: the work of a real one, a meaningless transcript)
// on the thread count the application uses. Measured for up to 20 s of the run:
//  - frames the scanning animation painted per second (target ≥ 30);
//  - the delay from posting a key press to its delivery, worst of 50 posted 200 ms apart
//    (target ≤ 100 ms).
// Usage: bench_processing [seconds of audio, default 120]

#include "core/ui/processing_view.h"
#include "core/ui/scanning_thumb.h"
#include "core/ui/theme.h"
#include "random_model.h"
#include "speech/transcribe_job.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace vexila;

namespace {

constexpr int kKeyPresses = 50;
constexpr int kKeyGapMs = 200;
constexpr int kLongestMs = 20'000;

// Counts paints of the watched widget and the delivery delay of key presses posted to it.
class Probe : public QObject {
 public:
  explicit Probe(QElapsedTimer &clock) : _clock(clock) {}
  int paints = 0;
  std::vector<double> keyDelaysMs;
  qint64 postedAtNs = -1;

 protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Paint) ++paints;
    if (event->type() == QEvent::KeyPress && postedAtNs >= 0) {
      keyDelaysMs.push_back((_clock.nsecsElapsed() - postedAtNs) / 1e6);
      postedAtNs = -1;
    }
    return false;
  }

 private:
  QElapsedTimer &_clock;
};

// A tone with a slow warble and some noise: sound the model has to work through.
std::vector<float> clip(int seconds) {
  std::vector<float> samples(static_cast<size_t>(seconds) * 16000);
  unsigned seed = 12345;
  for (size_t i = 0; i < samples.size(); ++i) {
    seed = seed * 1103515245 + 12345;
    const double t = i / 16000.0;
    samples[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * (220 + 80 * std::sin(t)) * t) +
                                    0.05 * ((seed >> 16) % 2000 / 1000.0 - 1.0));
  }
  return samples;
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 120;
  registerInterfaceFonts();
  applyTheme(buildTheme(false));

  const QString cache = QString(VEXILA_BINARY_DIR) + "/bench-cache";
  QDir().mkpath(cache);
  const std::string model = bench::cachedRandomModel(cache.toStdString(), bench::kBaseDims, bench::WeightType::Q5_1,
                                                     VEXILA_FIXTURES_DIR "/models/tiny-random-q5_1.bin");

  QWidget window;
  auto *layout = new QVBoxLayout(&window);
  const QStringList steps{"Đọc video", "Tách âm thanh", "Nhận diện giọng nói"};
  auto *view = new ProcessingView({{}, 16.0 / 9, steps, 2, 0, QStringLiteral("Tiếng Việt")});
  layout->addWidget(view);
  window.resize(1280, 820);
  window.show();

  QElapsedTimer clock;
  clock.start();
  Probe probe(clock);
  view->picture()->installEventFilter(&probe);

  TranscribeJob job(42, QString::fromStdString(model), clip(seconds), transcribeThreadCount());
  bool ended = false;
  job.result().then(&app, [&](const TranscribeResult &) { ended = true; }).onFailed(&app, [&] { ended = true; });
  QTimer progress;
  QObject::connect(&progress, &QTimer::timeout, view, [&] {
    view->setInput({{}, 16.0 / 9, steps, 2, job.progress(), QStringLiteral("Tiếng Việt")});
  });
  progress.start(400);

  // Let the engine load and start working before measuring.
  QEventLoop settle;
  QTimer::singleShot(1500, &settle, &QEventLoop::quit);
  settle.exec();
  const int paintsBefore = probe.paints;
  const qint64 startNs = clock.nsecsElapsed();
  int posted = 0;
  QTimer keys;
  QObject::connect(&keys, &QTimer::timeout, view, [&] {
    if (posted == kKeyPresses) return;
    probe.postedAtNs = clock.nsecsElapsed();
    QCoreApplication::postEvent(view->picture(), new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    ++posted;
  });
  keys.start(kKeyGapMs);
  QEventLoop measuring;
  QTimer stop;
  QObject::connect(&stop, &QTimer::timeout, &measuring, [&] {
    const bool enough = posted == kKeyPresses && probe.keyDelaysMs.size() == size_t(kKeyPresses);
    if (enough || ended || (clock.nsecsElapsed() - startNs) / 1e6 > kLongestMs) measuring.quit();
  });
  stop.start(50);
  measuring.exec();
  const double measuredS = (clock.nsecsElapsed() - startNs) / 1e9;
  const double fps = (probe.paints - paintsBefore) / measuredS;
  const double worst =
      probe.keyDelaysMs.empty() ? -1 : *std::max_element(probe.keyDelaysMs.begin(), probe.keyDelaysMs.end());
  const bool stillRunning = !ended;
  job.cancel();

  std::printf("recognition of %d s, base-size model, %d threads, %d cores%s\n", seconds, transcribeThreadCount(),
              QThread::idealThreadCount(), stillRunning ? "" : " (ended before the measurement did)");
  std::printf("processing view: %.1f frames/s over %.1f s (target >= 30)  %s\n", fps, measuredS,
              fps >= 30 ? "ok" : "SLOW");
  std::printf("key press delivery: worst %.1f ms of %zu (target <= 100)  %s\n", worst, probe.keyDelaysMs.size(),
              worst >= 0 && worst <= 100 ? "ok" : "SLOW");
  QEventLoop drain;  // the worker ends its run once it sees the cancel
  QTimer::singleShot(500, &drain, &QEventLoop::quit);
  drain.exec();
  return 0;
}
