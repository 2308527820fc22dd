#include "cli_commands.h"

#include "core/app_settings.h"
#include "core/channel_call.h"
#include "core/export_options.h"
#include "core/input_check.h"
#include "core/project_import.h"
#include "core/project_jobs.h"
#include "core/project_store.h"
#include "core/user_error.h"
#include "core/video_engine_client.h"
#include "interrupt_watcher.h"
#include "speech/downloads.h"

#include <QFileInfo>
#include <QPromise>

#include <cstdio>

namespace vexila {

namespace {

void out(const QString &text) {
  std::fputs((text + "\n").toLocal8Bit().constData(), stdout);
  std::fflush(stdout);
}

void err(const QString &text) {
  std::fputs((text + "\n").toLocal8Bit().constData(), stderr);
  std::fflush(stderr);
}

// The exit status of a command that failed with a sentence for the user (0 is success).
int exitStatus(UserError::Kind kind) {
  switch (kind) {
    case UserError::Kind::Usage:
      return 2;
    case UserError::Kind::Stopped:
      return 130;
    case UserError::Kind::Failure:
      break;
  }
  return 1;
}

// The command line split into positional words and "--name value" options ("--srt" is a flag).
struct CommandLine {
  QStringList words;
  QHash<QString, QString> options;
  bool srt = false;

  static CommandLine parse(const QStringList &args) {
    CommandLine line;
    for (int i = 0; i < args.size(); ++i) {
      const QString &arg = args[i];
      if (arg == "--srt") {
        line.srt = true;
      } else if (arg == "--language" || arg == "--size") {
        if (i + 1 >= args.size()) throw UserError("Thiếu giá trị sau " + arg + ".", UserError::Kind::Usage);
        line.options.insert(arg.mid(2), args[++i]);
      } else if (arg.startsWith("--")) {
        throw UserError("Không hiểu tùy chọn " + arg + ".", UserError::Kind::Usage);
      } else {
        line.words.append(arg);
      }
    }
    return line;
  }

  std::optional<QString> option(const QString &name) const {
    return options.contains(name) ? std::optional(options.value(name)) : std::nullopt;
  }

  // The command's single argument; anything else is a usage error.
  QString argument(const QString &what) const {
    if (words.size() != 2) throw UserError("Lệnh " + words.value(0) + " cần " + what + ".", UserError::Kind::Usage);
    return words[1];
  }
};

// Completes when `ready` holds, checked now and after each `changed` of `downloads`.
QFuture<void> whenReady(Downloads &downloads, std::function<bool()> ready) {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  if (ready()) {
    promise->finish();
    return promise->future();
  }
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(&downloads, &Downloads::changed, &downloads, [promise, connection, ready] {
    if (!ready()) return;
    QObject::disconnect(*connection);
    promise->finish();
  });
  return promise->future();
}

}  // namespace

CliCommands::CliCommands(QString dataDir, InterruptWatcher &interrupts)
    : _dataDir(std::move(dataDir)), _interrupts(interrupts), _models(_dataDir, [] { return settings().model(); }) {}

QString CliCommands::usage() {
  return QStringLiteral(
      "Cách dùng: vexila-cli <lệnh> [tùy chọn]\n"
      "\n"
      "Tạo phụ đề cho video ngay trên máy, dùng chung dự án và model với ứng dụng Vexila.\n"
      "\n"
      "Lệnh:\n"
      "  models                                  liệt kê các model nhận diện giọng nói\n"
      "  download <model>                        tải model (tên tệp hoặc tên hiển thị); Ctrl-C để dừng\n"
      "  list                                    liệt kê các dự án\n"
      "  inspect <video>                         in thông tin của video dạng JSON\n"
      "  new <video> [--language <mã>]           tạo dự án từ video và in mã dự án\n"
      "  transcribe <mã> [--language <mã>]       nhận diện giọng nói của dự án\n"
      "  translate <mã>                          thêm dòng dịch tiếng Anh (video tiếng Việt)\n"
      "  export <mã> [--size 720p|1080p|full]    xuất video có phụ đề (mặc định: cỡ lớn nhất)\n"
      "  srt <mã>                                xuất phụ đề ra tệp subtitles.srt trong thư mục dự án\n"
      "  subtitle <video> [--language <mã>] [--size …] [--srt]\n"
      "                                          tạo dự án, nhận diện và xuất trong một lệnh\n"
      "\n"
      "Ngôn ngữ: vi, en, zh, ja, ko, th, … hoặc auto để tự nhận diện.\n"
      "Ctrl-C dừng việc đang chạy như nút Dừng của ứng dụng.");
}

AsyncTask CliCommands::run(QStringList args, int &status) {
  status = 0;
  try {
    const AsyncTask command = _dispatch(args);
    co_await command;
  } catch (const UserError &e) {
    _progress.finish();
    err(e.message());
    if (e.kind() == UserError::Kind::Usage) err("\n" + usage());
    status = exitStatus(e.kind());
  } catch (const std::exception &e) {
    _progress.finish();
    err(QString::fromUtf8(e.what()));
    status = 1;
  } catch (...) {
    _progress.finish();
    err(QStringLiteral("Đã có lỗi không xác định."));
    status = 1;
  }
}

AsyncTask CliCommands::_dispatch(QStringList args) {
  const CommandLine line = CommandLine::parse(args);
  const QString command = line.words.value(0);
  ProjectPtr project;
  AsyncTask work{QtFuture::makeReadyFuture()};
  if (command.isEmpty() || command == "help") {
    out(usage());
  } else if (command == "models") {
    work = _listModels();
  } else if (command == "download") {
    work = _download(line.argument("tên model"));
  } else if (command == "list") {
    work = _list();
  } else if (command == "inspect") {
    work = _inspect(line.argument("đường dẫn video"));
  } else if (command == "new") {
    work = _new(line.argument("đường dẫn video"), line.option("language"), project);
  } else if (command == "transcribe") {
    project = _project(line.argument("mã dự án"));
    work = _transcribe(project, line.option("language"));
  } else if (command == "translate") {
    work = _translate(_project(line.argument("mã dự án")));
  } else if (command == "export") {
    project = _project(line.argument("mã dự án"));
    work = _export(project, line.option("size"));
  } else if (command == "srt") {
    out(_srt(_project(line.argument("mã dự án"))));
  } else if (command == "subtitle") {
    work = _subtitle(line.argument("đường dẫn video"), line.option("language"), line.option("size"), line.srt);
  } else {
    throw UserError("Không có lệnh " + command + ".", UserError::Kind::Usage);
  }
  co_await work;
  if (command == "new") out(project->id);
  if (command == "transcribe") out(QString("%1 câu phụ đề").arg(project->segments.size()));
  if (command == "export") out(*project->exportPath);
}

AsyncTask CliCommands::_listModels() {
  const std::optional<ModelInfo> preferred = _models.preferred();
  for (const ModelInfo &model : _models.catalogue().models) {
    const QString mark = preferred && preferred->file == model.file ? "*" : " ";
    const QString state = _models.has(model) ? "đã tải" : "chưa tải";
    out(QString("%1 %2  %3  %4  %5  %6")
            .arg(mark, model.label.leftJustified(10), model.file.leftJustified(30),
                 formatBytes(model.sizeBytes).rightJustified(7), state.leftJustified(8), model.note));
  }
  const ModelInfo &vad = _models.catalogue().voiceActivity;
  out(QString("  %1  %2  %3  %4")
          .arg(QStringLiteral("VAD").leftJustified(10), vad.file.leftJustified(30),
               formatBytes(vad.sizeBytes).rightJustified(7), _models.has(vad) ? "đã tải" : "chưa tải"));
  co_return;
}

const ModelInfo &CliCommands::_model(const QString &name) const {
  for (const ModelInfo &model : _models.catalogue().models) {
    if (model.file == name || model.label.compare(name, Qt::CaseInsensitive) == 0) return model;
  }
  throw UserError("Không có model " + name + ". Xem danh sách bằng: vexila-cli models", UserError::Kind::Usage);
}

AsyncTask CliCommands::_download(QString name) {
  const ModelInfo &model = _model(name);
  const ModelInfo &vad = _models.catalogue().voiceActivity;
  if (_models.has(model) && _models.has(vad)) {
    out("Model " + model.label + " đã có: " + _models.path(model));
    co_return;
  }
  Downloads downloads(_models, [](const ModelInfo &done) { settings().setModel(done.file); });
  bool stopped = false;
  connect(&_interrupts, &InterruptWatcher::interrupted, &downloads, [&] {
    stopped = true;
    downloads.cancel(vad);
    downloads.cancel(model);
  });
  connect(&downloads, &Downloads::changed, &downloads, [&] {
    const QString file = downloads.isDownloading(vad) && !_models.has(vad) ? vad.file : model.file;
    if (downloads.progress().contains(file)) {
      _progress.show("Tải " + (file == vad.file ? QStringLiteral("model VAD") : model.label),
                     static_cast<int>(downloads.progress().value(file) * 100));
    }
  });
  downloads.start(model);
  const QFuture<void> finished =
      whenReady(downloads, [&] { return !downloads.isDownloading(model) && !downloads.isDownloading(vad); });
  co_await finished;
  _progress.finish();
  if (stopped || downloads.cancelled().contains(model.file)) {
    throw UserError("Đã dừng tải. Phần đã tải được giữ lại.", UserError::Kind::Stopped);
  }
  for (const QString &file : {vad.file, model.file}) {
    if (downloads.errors().contains(file)) throw UserError(downloads.errors().value(file));
  }
  out(_models.path(model));
}

AsyncTask CliCommands::_list() {
  for (const ProjectPtr &project : ProjectStore(_dataDir).list()) {
    const bool exported = project->exportPath && QFileInfo::exists(*project->exportPath);
    out(QString("%1  %2  %3 câu%4  %5")
            .arg(project->id, formatDuration(project->durationMs).rightJustified(7))
            .arg(project->segments.size(), 4)
            .arg(exported ? " · đã xuất" : "", project->title()));
  }
  co_return;
}

AsyncTask CliCommands::_inspect(QString path) {
  const MethodChannel channel(VideoEngineClient::channelName);
  ChannelValue arguments = ChannelValue::object();
  arguments["path"] = QFileInfo(path).absoluteFilePath().toStdString();
  const auto asItIs = [](const ChannelValue &value) { return value; };
  QFuture<ChannelValue> inspected = callChannel<ChannelValue>(channel, "inspect", std::move(arguments), asItIs);
  const ChannelValue reply = co_await inspected;
  out(QString::fromStdString(reply.dump(2)));
}

AsyncTask CliCommands::_new(QString path, std::optional<QString> language, ProjectPtr &created) {
  const QFileInfo file(path);
  if (!file.isFile()) throw UserError("Không tìm thấy tệp video: " + path);
  const QString source = file.absoluteFilePath();
  const QFuture<QList<InputIssue>> checked = checkImport(source, _dataDir);
  const QList<InputIssue> issues = co_await checked;
  for (const InputIssue &issue : issues) {
    if (issue.blocking) throw UserError(issue.message);
    err("Lưu ý: " + issue.message);
  }
  const QFuture<ProjectPtr> imported = importProject(source, language.value_or(settings().language()), _dataDir);
  created = co_await imported;
}

ProjectPtr CliCommands::_project(const QString &id) const {
  for (const ProjectPtr &project : ProjectStore(_dataDir).list()) {
    if (project->id == id) return project;
  }
  throw UserError("Không có dự án " + id + ". Xem danh sách bằng: vexila-cli list");
}

AsyncTask CliCommands::_runJob(ProjectPtr project, const std::function<QFuture<void>(ProjectJobs &)> &start) {
  ProjectJobs jobs(project, _models, _dataDir);
  bool stopped = false;
  bool ran = false;
  std::optional<QString> notice;
  connect(&jobs, &ProjectJobs::changed, &jobs, [&] {
    if (!jobs.running()) return;
    ran = true;
    _progress.show(*jobs.stepLabel(), jobs.percent());
  });
  connect(&jobs, &ProjectJobs::toast, &jobs, [&](const QString &text) { notice = text; });
  connect(&_interrupts, &InterruptWatcher::interrupted, &jobs, [&] {
    stopped = true;
    jobs.cancel();
  });
  jobs.cleanTemp();
  const QFuture<void> finished = start(jobs);
  co_await finished;
  _progress.finish();
  if (stopped) throw UserError(QStringLiteral("Đã dừng."), UserError::Kind::Stopped);
  if (jobs.error()) throw UserError(*jobs.error());
  if (!ran && notice) throw UserError(*notice);
  if (jobs.stats()) err(*jobs.stats());
}

AsyncTask CliCommands::_transcribe(ProjectPtr project, std::optional<QString> language) {
  if (language && *language != project->language) {
    project->language = *language;
    const QFuture<void> saved = project->save();
    co_await saved;
  }
  const AsyncTask job = _runJob(project, [](ProjectJobs &jobs) { return jobs.transcribe(); });
  co_await job;
}

AsyncTask CliCommands::_translate(ProjectPtr project) {
  if (!project->transcribed()) throw UserError(QStringLiteral("Dự án chưa có phụ đề. Hãy chạy transcribe trước."));
  const AsyncTask job = _runJob(project, [](ProjectJobs &jobs) { return jobs.translate(); });
  co_await job;
  out(QStringLiteral("Đã thêm dòng dịch tiếng Anh."));
}

AsyncTask CliCommands::_export(ProjectPtr project, std::optional<QString> size) {
  if (!project->transcribed()) throw UserError(QStringLiteral("Dự án chưa có phụ đề. Hãy chạy transcribe trước."));
  const QSize frame = project->outFrame();
  const QList<ExportOption> options = exportOptions(frame.width(), frame.height());
  std::optional<ExportOption> chosen;
  if (!size || *size == "full") {
    chosen = options.last();
  } else {
    const int shortSide = *size == "720p" ? 720 : *size == "1080p" ? 1080 : 0;
    if (shortSide == 0)
      throw UserError("Cỡ " + *size + " không hợp lệ: dùng 720p, 1080p hoặc full.", UserError::Kind::Usage);
    for (const ExportOption &option : options) {
      if (option.shortSide == shortSide) chosen = option;
    }
    if (!chosen) throw UserError("Video này không có cỡ " + *size + "; cỡ lớn nhất là " + options.last().label + ".");
  }
  const AsyncTask job = _runJob(project, [option = *chosen](ProjectJobs &jobs) { return jobs.exportMp4(option); });
  co_await job;
}

QString CliCommands::_srt(ProjectPtr project) {
  if (!project->transcribed()) throw UserError(QStringLiteral("Dự án chưa có phụ đề. Hãy chạy transcribe trước."));
  ProjectJobs jobs(project, _models, _dataDir);
  return jobs.exportSubtitles(SubtitleFormat::srt);
}

AsyncTask CliCommands::_subtitle(QString path, std::optional<QString> language, std::optional<QString> size, bool srt) {
  ProjectPtr project;
  const AsyncTask created = _new(path, language, project);
  co_await created;
  err("Dự án " + project->id);
  const AsyncTask transcribed = _transcribe(project, std::nullopt);
  co_await transcribed;
  err(QString("%1 câu phụ đề").arg(project->segments.size()));
  const AsyncTask exported = _export(project, size);
  co_await exported;
  out(*project->exportPath);
  if (srt) out(_srt(project));
}

}  // namespace vexila
