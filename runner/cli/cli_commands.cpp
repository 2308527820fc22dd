/*
 * Runs the commands of the command-line tool. run wraps _dispatch and turns every exception into
 * one message on stderr and an exit status. _dispatch parses the words, checks the language and
 * output options before any work, then awaits one command coroutine and prints its result. Long
 * work goes through _runJob, a Downloads object or a YoutubeAudioJob. Each one is connected to the
 * shared InterruptWatcher so an interrupt cancels it, and to _progress for display. Ids, paths and
 * data go to stdout through out; notes, counts and errors go to stderr through err.
 */
#include "cli_commands.h"

#include "core/app_settings.h"
#include "core/atomic_file.h"
#include "core/channel_call.h"
#include "core/export_options.h"
#include "core/input_check.h"
#include "core/project_import.h"
#include "core/project_jobs.h"
#include "core/project_store.h"
#include "core/user_error.h"
#include "core/video_engine_client.h"
#include "core/write_failure.h"
#include "interrupt_watcher.h"
#include "speech/downloads.h"
#include "speech/languages.h"
#include "speech/subtitle_formats.h"
#include "youtube/youtube_audio_job.h"
#include "youtube/youtube_errors.h"
#include "youtube/youtube_video_id.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <system_error>

namespace vexila {

namespace {

void out(const QString &text) {
  // Flushing after every line keeps the stdout and stderr lines in the order they were written.
  std::fputs((text + "\n").toLocal8Bit().constData(), stdout);
  std::fflush(stdout);
}

void err(const QString &text) {
  std::fputs((text + "\n").toLocal8Bit().constData(), stderr);
  std::fflush(stderr);
}

// The exit status of a command that failed with a sentence for the user (0 is success).
int exitStatus(UserError::Kind kind) {
  // Usage gives 2, Stopped gives 130 (the shell's status for an interrupt), and Failure or any
  // other kind gives 1.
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

// The command line split into positional words, "--name value" options and flags. "-o" is
// "--output"; "--help" and "-h" ask for the usage wherever they stand.
struct CommandLine {
  QStringList words;
  QHash<QString, QString> options;
  bool srt = false;
  bool help = false;

  static CommandLine parse(const QStringList &args) {
    static const QStringList valued = {"--language", "--size", "--output", "--format", "--name"};
    CommandLine line;
    for (int i = 0; i < args.size(); ++i) {
      // "-o" becomes "--output" before any test, so it takes a value the same way. A lone "-"
      // counts as a word.
      const QString arg = args[i] == "-o" ? QStringLiteral("--output") : args[i];
      if (arg == "--srt") {
        line.srt = true;
      } else if (arg == "--help" || arg == "-h") {
        line.help = true;
      } else if (valued.contains(arg)) {
        // The value is the next argument even if it starts with "-". The message names the option
        // as the user typed it.
        if (i + 1 >= args.size()) throw UserError("Thiếu giá trị sau " + args[i] + ".", UserError::Kind::Usage);
        // The key loses its "--": "--size 720p" stores size = "720p". Repeating an option keeps
        // the last value.
        line.options.insert(arg.mid(2), args[++i]);
      } else if (arg.startsWith("-") && arg.size() > 1) {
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
    // words[0] is the command itself, so exactly one more word is allowed.
    if (words.size() != 2) throw UserError("Lệnh " + words.value(0) + " cần " + what + ".", UserError::Kind::Usage);
    return words[1];
  }
};

// Every language code the recogniser is offered, "auto" included.
QStringList languageCodes() {
  QStringList codes;
  for (const auto *group : {&commonLanguages(), &furtherLanguages()})
    for (const Language &language : *group) codes.append(language.code);
  return codes;
}

std::optional<QString> checkedLanguage(const std::optional<QString> &language) {
  // Codes are matched case-sensitively against the recogniser's list.
  if (language && !languageCodes().contains(*language))
    throw UserError("Không có ngôn ngữ " + *language + ". Dùng một trong các mã: " + languageCodes().join(", ") + ".",
                    UserError::Kind::Usage);
  return language;
}

std::optional<SubtitleFormat> checkedFormat(const std::optional<QString> &name) {
  if (!name) return std::nullopt;
  const std::optional<SubtitleFormat> format = subtitleFormatNamed(*name);
  if (!format)
    throw UserError("Không có định dạng " + *name + ". Dùng: " + subtitleFormatNames().join(", ") + ".",
                    UserError::Kind::Usage);
  return format;
}

// "720p", "1080p" or "full"; none when no size was asked for.
std::optional<QString> checkedSize(const std::optional<QString> &size) {
  // Only the spelling is checked here; exportOptionNamed checks whether the frame offers that
  // size.
  if (size && *size != "720p" && *size != "1080p" && *size != "full")
    throw UserError("Cỡ " + *size + " không hợp lệ: dùng 720p, 1080p hoặc full.", UserError::Kind::Usage);
  return size;
}

// The output size named `size` among those a frame offers: the full size for none or "full",
// else the one whose shorter side is that many pixels, scaled or not. A refusal names the sizes.
ExportOption exportOptionNamed(QSize frame, const std::optional<QString> &size) {
  const QList<ExportOption> options = exportOptions(frame.width(), frame.height());
  if (!size || *size == "full") return options.last();
  // chopped(1) drops the "p", so "720p" gives 720. The first option whose shorter side matches
  // wins. Sizes are collected only until a match, so the refusal lists all of them.
  const int shortSide = size->chopped(1).toInt();
  QStringList offered;
  for (const ExportOption &option : options) {
    if (std::min(option.width, option.height) == shortSide) return option;
    offered.append(QString::number(std::min(option.width, option.height)) + "p");
  }
  throw UserError("Video này không có cỡ " + *size + ". Các cỡ có: " + offered.join(", ") + " hoặc full.");
}

// The file the user asked for with --output: its folder must exist before any work starts.
std::optional<QString> checkedOutput(const std::optional<QString> &path) {
  if (!path) return std::nullopt;
  const QFileInfo file(*path);
  // Rejects an empty path, a directory, or a path whose folder is missing. The absolute path is
  // returned.
  if (path->isEmpty() || file.isDir() || !file.dir().exists())
    throw UserError("Không ghi được vào " + *path + ": thư mục không có.");
  return file.absoluteFilePath();
}

// Writes with `write`; a failure reads as one sentence naming the file.
QString writtenTo(const QString &path, const std::function<QString()> &write) {
  // Only std::system_error becomes a UserError; other exceptions pass through unchanged.
  try {
    return write();
  } catch (const std::system_error &) {
    throw UserError("Không ghi được tệp " + path + ".");
  }
}

// Completes when `ready` holds, checked now and after each `changed` of `downloads`.
QFuture<void> whenReady(Downloads &downloads, std::function<bool()> ready) {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  // Checking first is needed because no changed signal may ever come when the condition already
  // holds.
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

CliCommands::CliCommands(QString dataDir, InterruptWatcher &interrupts, const ModelCatalogue &catalogue)
    : _dataDir(std::move(dataDir)),
      _interrupts(interrupts),
      _models(
          _dataDir, [] { return settings().model(); }, catalogue) {}

QString CliCommands::usage() {
  return QStringLiteral(
      "Cách dùng: vexila-cli <lệnh> [tùy chọn]\n"
      "\n"
      "Tạo phụ đề cho video ngay trên máy, dùng chung dự án và model với ứng dụng Vexila.\n"
      "\n"
      "Lệnh:\n"
      "  models                              liệt kê các model nhận diện giọng nói\n"
      "  download <model>                    tải model: tên hiển thị (Nhẹ), tên tệp hoặc base, small,\n"
      "                                      turbo, large-v3; Ctrl-C để dừng\n"
      "  list                                liệt kê các dự án\n"
      "  inspect <video>                     in thông tin của video dạng JSON\n"
      "  new <video> [--language <mã>] [--name <tên>]\n"
      "                                      tạo dự án từ video và in mã dự án\n"
      "  transcribe <mã> [--language <mã>]   nhận diện giọng nói của dự án\n"
      "  translate <mã>                      thêm dòng dịch tiếng Anh (video tiếng Việt)\n"
      "  export <mã> [--size 720p|1080p|full] [-o <tệp.mp4>]\n"
      "                                      xuất video có phụ đề (mặc định: cỡ lớn nhất)\n"
      "  subs <mã> [--format srt|vtt|ass|txt|json] [-o <tệp>]\n"
      "                                      xuất phụ đề ra tệp (mặc định: srt)\n"
      "  srt <mã> [-o <tệp.srt>]             như subs <mã> --format srt\n"
      "  delete <mã>                         xóa dự án cùng mọi tệp của nó\n"
      "  subtitle <video> [--language <mã>] [--name <tên>] [--size …] [-o <tệp>]\n"
      "           [--format srt|vtt|ass|txt|json | --srt]\n"
      "                                      tạo dự án, nhận diện và xuất trong một lệnh: video MP4,\n"
      "                                      hoặc chỉ tệp phụ đề khi có --format; --srt xuất thêm SRT\n"
      "  subtitle <link YouTube> [--language <mã>] [--name <tên>] [--format …] [--srt] [-o <tệp>]\n"
      "                                      tạo phụ đề cho video YouTube (cần chương trình yt-dlp):\n"
      "                                      chỉ tệp phụ đề (mặc định srt), không tải video\n"
      "\n"
      "Không có -o, tệp nằm trong thư mục dự án; đường dẫn được in ra.\n"
      "Ngôn ngữ: vi, en, zh, ja, ko, th, … hoặc auto để tự nhận diện.\n"
      "Ctrl-C dừng việc đang chạy như nút Dừng của ứng dụng.");
}

// Every handler calls _progress.finish before printing so the message does not land on a progress
// line. std::system_error is caught before std::exception because it derives from it.
AsyncTask CliCommands::run(QStringList args, int &status) {
  status = 0;
  try {
    const AsyncTask command = _dispatch(args);
    co_await command;
  } catch (const UserError &e) {
    _progress.finish();
    err(e.message());
    // A usage error is followed by the full usage text on stderr.
    if (e.kind() == UserError::Kind::Usage) err("\n" + usage());
    status = exitStatus(e.kind());
  } catch (const std::system_error &e) {
    _progress.finish();
    err(writeFailureText(e, QStringLiteral("dữ liệu")));
    status = 1;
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
  // Both options are checked for every command, so a bad --language or a missing output folder
  // fails even for commands that ignore them.
  const std::optional<QString> language = checkedLanguage(line.option("language"));
  const std::optional<QString> output = checkedOutput(line.option("output"));
  ProjectPtr project;
  // Starts ready, so help and subs, which do their work here synchronously, fall through the
  // co_await below.
  AsyncTask work{QtFuture::makeReadyFuture()};
  if (line.help || command.isEmpty() || command == "help") {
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
    // _new fills project; its id is printed after the await.
    work = _new(line.argument("đường dẫn video"), language, line.option("name"), project);
  } else if (command == "transcribe") {
    project = _project(line.argument("mã dự án"));
    _requireModel();
    work = _transcribe(project, language);
  } else if (command == "translate") {
    work = _translate(_project(line.argument("mã dự án")));
  } else if (command == "export") {
    project = _project(line.argument("mã dự án"));
    work = _export(project, checkedSize(line.option("size")), output);
  } else if (command == "subs" || command == "srt") {
    // srt ignores --format; subs defaults to SRT.
    const SubtitleFormat format =
        command == "srt" ? SubtitleFormat::srt : checkedFormat(line.option("format")).value_or(SubtitleFormat::srt);
    out(_subs(_project(line.argument("mã dự án")), format, output));
  } else if (command == "delete") {
    work = _delete(_project(line.argument("mã dự án")));
  } else if (command == "subtitle") {
    SubtitleRequest request{
        language, line.option("name"), checkedSize(line.option("size")), checkedFormat(line.option("format")), output,
        line.srt};
    // --format means only a subtitle file, so it conflicts with --srt, which adds one to an MP4,
    // and with --size, which only affects an MP4.
    if (request.format && (request.srt || request.size))
      throw UserError(QStringLiteral("--format chỉ xuất tệp phụ đề: không dùng cùng --srt hay --size."),
                      UserError::Kind::Usage);
    const QString source = line.argument("đường dẫn video");
    // An existing file takes precedence over link parsing. A non-file that is not a link goes to
    // _subtitle, which reports the missing file.
    const std::optional<QString> videoId = QFileInfo(source).isFile() ? std::nullopt : youtubeVideoId(source);
    work = videoId ? _subtitleYoutube(*videoId, request) : _subtitle(source, request);
  } else {
    throw UserError("Không có lệnh " + command + ".", UserError::Kind::Usage);
  }
  co_await work;
  // These lines run only after the work succeeds. exportPath already reflects --output when one
  // was given.
  if (command == "new") out(project->id);
  if (command == "transcribe") out(QString("%1 câu phụ đề").arg(project->segments.size()));
  if (command == "export") out(*project->exportPath);
}

AsyncTask CliCommands::_listModels() {
  const std::optional<ModelInfo> preferred = _models.preferred();
  for (const ModelInfo &model : _models.catalogue().models) {
    // The preferred model is marked "*", matched by file name.
    const QString mark = preferred && preferred->file == model.file ? "*" : " ";
    const QString state = _models.has(model) ? "đã tải" : "chưa tải";
    out(QString("%1 %2  %3  %4  %5  %6")
            .arg(mark, model.label.leftJustified(10), model.file.leftJustified(30),
                 formatBytes(model.sizeBytes).rightJustified(7), state.leftJustified(8), model.note));
  }
  // The VAD model is listed last, with no mark and no note.
  const ModelInfo &vad = _models.catalogue().voiceActivity;
  out(QString("  %1  %2  %3  %4")
          .arg(QStringLiteral("VAD").leftJustified(10), vad.file.leftJustified(30),
               formatBytes(vad.sizeBytes).rightJustified(7), _models.has(vad) ? "đã tải" : "chưa tải"));
  co_return;
}

namespace {

// The short English name of a catalogue file: "ggml-large-v3-turbo-q5_0.bin" is "large-v3-turbo",
// also known as "turbo".
QStringList shortNames(const QString &file) {
  QString name = file;
  // A file without a "-qN_N.bin" suffix keeps its extension in the short name.
  name.remove(QRegularExpression("^ggml-")).remove(QRegularExpression("-q\\d_\\d\\.bin$"));
  QStringList names = {name};
  if (name.endsWith("-turbo")) names.append(QStringLiteral("turbo"));
  return names;
}

}  // namespace

const ModelInfo &CliCommands::_model(const QString &name) const {
  for (const ModelInfo &model : _models.catalogue().models) {
    // Matches the exact file name, the label or a short name, the last two ignoring case. The
    // first catalogue entry that matches wins.
    if (model.file == name || model.label.compare(name, Qt::CaseInsensitive) == 0 ||
        shortNames(model.file).contains(name, Qt::CaseInsensitive))
      return model;
  }
  throw UserError("Không có model " + name + ". Xem danh sách bằng: vexila-cli models", UserError::Kind::Usage);
}

void CliCommands::_requireModel() const {
  if (_models.preferred()) return;
  // Suggests the catalogue's label for that file, or "base" when the catalogue lacks it.
  const ModelInfo *light = _models.catalogue().find(QStringLiteral("ggml-base-q5_1.bin"));
  throw UserError("Chưa có model nhận diện giọng nói. Hãy tải model bằng: vexila-cli download " +
                  (light ? light->label : QStringLiteral("base")));
}

AsyncTask CliCommands::_download(QString name) {
  const ModelInfo &model = _model(name);
  const ModelInfo &vad = _models.catalogue().voiceActivity;
  // Counts as present only when both this model and the VAD model are on disk.
  if (_models.has(model) && _models.has(vad)) {
    out("Model " + model.label + " đã có: " + _models.path(model));
    co_return;
  }
  // Every finished download is saved in the settings as the chosen model.
  Downloads downloads(_models, [](const ModelInfo &done) { settings().setModel(done.file); });
  bool stopped = false;
  // The slots capture locals of this coroutine by reference; using downloads as their context
  // disconnects them when downloads goes away at the end.
  connect(&_interrupts, &InterruptWatcher::interrupted, &downloads, [&] {
    stopped = true;
    downloads.cancel(vad);
    downloads.cancel(model);
  });
  connect(&downloads, &Downloads::changed, &downloads, [&] {
    // Shows the VAD model's progress while it is downloading and not yet on disk, otherwise the
    // chosen model's.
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
  // A stop is reported before any recorded error, so a cancelled download always exits with the
  // Stopped status.
  if (stopped || downloads.cancelled().contains(model.file)) {
    throw UserError("Đã dừng tải. Phần đã tải được giữ lại.", UserError::Kind::Stopped);
  }
  // The VAD model's error, if any, is reported before the model's.
  for (const QString &file : {vad.file, model.file}) {
    if (downloads.errors().contains(file)) throw UserError(downloads.errors().value(file));
  }
  out(_models.path(model));
}

AsyncTask CliCommands::_list() {
  for (const ProjectPtr &project : ProjectStore(_dataDir).list()) {
    // A project counts as exported only if the recorded file still exists.
    const bool exported = project->exportPath && QFileInfo::exists(*project->exportPath);
    // The first arg fills %1 and %2, the next fills %3 right-aligned to width 4, and the last
    // fills %4 and %5.
    out(QString("%1  %2  %3 câu  %4  %5")
            .arg(project->id, formatDuration(project->durationMs).rightJustified(7))
            .arg(project->segments.size(), 4)
            .arg(exported ? QStringLiteral("đã xuất  ") : QStringLiteral("chưa xuất"), project->title()));
  }
  co_return;
}

AsyncTask CliCommands::_inspect(QString path) {
  if (!QFileInfo(path).isFile()) throw UserError("Không tìm thấy tệp video: " + path);
  const MethodChannel channel(VideoEngineClient::channelName);
  ChannelValue arguments = ChannelValue::object();
  arguments["path"] = QFileInfo(path).absoluteFilePath().toStdString();
  const auto asItIs = [](const ChannelValue &value) { return value; };
  // The reply is passed through unchanged and printed as indented JSON.
  QFuture<ChannelValue> inspected = callChannel<ChannelValue>(channel, "inspect", std::move(arguments), asItIs);
  const ChannelValue reply = co_await inspected;
  // The file is accepted when either a video or an audio MIME type came back.
  if (reply.value("videoMime", "").empty() && reply.value("audioMime", "").empty())
    throw UserError("Tệp này không phải video hay âm thanh đọc được: " + path);
  out(QString::fromStdString(reply.dump(2)));
}

AsyncTask CliCommands::_new(QString path, std::optional<QString> language, std::optional<QString> name,
                            ProjectPtr &created) {
  const QFileInfo file(path);
  if (!file.isFile()) throw UserError("Không tìm thấy tệp video: " + path);
  const QString source = file.absoluteFilePath();
  const QFuture<QList<InputIssue>> checked = checkImport(source, _dataDir);
  const QList<InputIssue> issues = co_await checked;
  // A blocking issue stops the import; the others are printed as notes and the import goes on.
  for (const InputIssue &issue : issues) {
    if (issue.blocking) throw UserError(issue.message);
    err("Lưu ý: " + issue.message);
  }
  // Checked before the copy, since the import copies the whole video.
  _stopIfInterrupted();
  const QFuture<ProjectPtr> imported = importProject(source, language.value_or(settings().language()), _dataDir);
  created = co_await imported;
  // If the interrupt came during the import, the new project is removed and the call then throws
  // Stopped.
  if (_interrupts.raised()) {
    // Stopped while the video was copied: the project was not wanted after all.
    const QFuture<void> removed = ProjectStore(_dataDir).remove(*created);
    co_await removed;
    _stopIfInterrupted();
  }
  // The project keeps the name the video had, so that a list of projects tells them apart.
  created->name = name.value_or(file.fileName());
  const QFuture<void> saved = created->save();
  co_await saved;
}

void CliCommands::_stopIfInterrupted() const {
  if (_interrupts.raised()) throw UserError(QStringLiteral("Đã dừng."), UserError::Kind::Stopped);
}

ProjectPtr CliCommands::_project(const QString &id) const {
  for (const ProjectPtr &project : ProjectStore(_dataDir).list()) {
    if (project->id == id) return project;
  }
  throw UserError("Không có dự án " + id + ". Xem danh sách bằng: vexila-cli list");
}

// ran is set only when changed arrives while the job runs. A job that never ran but sent a toast
// reports that toast as its error. After the await the checks go: the stop flag, a raised
// interrupt, the job's error, the toast. Statistics go to stderr.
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
  _stopIfInterrupted();
  const QFuture<void> finished = start(jobs);
  co_await finished;
  _progress.finish();
  if (stopped) throw UserError(QStringLiteral("Đã dừng."), UserError::Kind::Stopped);
  _stopIfInterrupted();
  if (jobs.error()) throw UserError(*jobs.error());
  if (!ran && notice) throw UserError(*notice);
  if (jobs.stats()) err(*jobs.stats());
}

AsyncTask CliCommands::_transcribe(ProjectPtr project, std::optional<QString> language) {
  // The project is saved only when a different language was asked for, before the job starts.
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

AsyncTask CliCommands::_export(ProjectPtr project, std::optional<QString> size, std::optional<QString> output) {
  if (!project->transcribed()) throw UserError(QStringLiteral("Dự án chưa có phụ đề. Hãy chạy transcribe trước."));
  // The size is resolved before the job, so an unavailable size fails before any export work.
  const ExportOption option = exportOptionNamed(project->outFrame(), size);
  const AsyncTask job = _runJob(project, [option](ProjectJobs &jobs) { return jobs.exportMp4(option); });
  co_await job;
  if (!output) co_return;
  // The exported file is moved to --output; a failed move names that file. The new path is saved
  // so later commands find it.
  writtenTo(*output, [&] {
    moveFileAtomically(*project->exportPath, *output);
    return *output;
  });
  project->exportPath = *output;
  const QFuture<void> saved = project->save();
  co_await saved;
}

QString CliCommands::_subs(ProjectPtr project, SubtitleFormat format, std::optional<QString> output) {
  if (!project->transcribed()) throw UserError(QStringLiteral("Dự án chưa có phụ đề. Hãy chạy transcribe trước."));
  ProjectJobs jobs(project, _models, _dataDir);
  // Without -o the project folder is named in a write failure. The returned path is printed by the
  // callers.
  return writtenTo(output.value_or(project->dir),
                   [&] { return jobs.exportSubtitles(format, output.value_or(QString())); });
}

AsyncTask CliCommands::_delete(ProjectPtr project) {
  const QFuture<void> removed = ProjectStore(_dataDir).remove(*project);
  co_await removed;
  out("Đã xóa dự án " + project->id + ".");
}

AsyncTask CliCommands::_subtitle(QString path, SubtitleRequest request) {
  _requireModel();
  if (!QFileInfo(path).isFile()) throw UserError("Không tìm thấy tệp video: " + path);
  std::optional<ExportOption> option;
  // The frame is probed only for an MP4 run, so an unavailable size or an unreadable video is
  // refused before the project, a full copy of the video, is created.
  if (!request.format) {
    ProbeResult probed;
    try {
      const QFuture<ProbeResult> probing = VideoEngineClient::probe(QFileInfo(path).absoluteFilePath());
      probed = co_await probing;
    } catch (const ChannelError &) {
      throw UserError(unreadableVideoText());
    }
    option = exportOptionNamed(QSize(int(probed.width), int(probed.height)), request.size);
  }
  ProjectPtr project;
  const AsyncTask created = _new(path, request.language, request.name, project);
  co_await created;
  err("Dự án " + project->id);

  // A run that ends without cues leaves nothing behind: its project holds a full copy of the video.
  std::exception_ptr failure;
  try {
    _stopIfInterrupted();
    const AsyncTask transcribed = _transcribe(project, std::nullopt);
    co_await transcribed;
  } catch (...) {
    failure = std::current_exception();
  }
  // The project is removed on failure or when there are no cues. The original exception is
  // rethrown after the removal.
  if (failure || !project->transcribed()) {
    const QFuture<void> removed = ProjectStore(_dataDir).remove(*project);
    co_await removed;
    if (failure) std::rethrow_exception(failure);
    throw UserError(QStringLiteral("Không nghe thấy lời nói nào trong video. Đã xóa dự án vừa tạo."));
  }
  err(QString("%1 câu phụ đề").arg(project->segments.size()));
  // Checked again so an interrupt between transcription and export stops before the export starts.
  _stopIfInterrupted();

  // --format yields only the subtitle file. Otherwise the MP4 is exported, and --srt adds an SRT
  // in the project folder.
  if (request.format) {
    out(_subs(project, *request.format, request.output));
    co_return;
  }
  const AsyncTask exported = _export(project, request.size, request.output);
  co_await exported;
  out(*project->exportPath);
  if (request.srt) out(_subs(project, SubtitleFormat::srt, std::nullopt));
}

namespace {

// The sentence of a failed YouTube run; on the command line an unexpected failure also names its cause.
QString youtubeFailureLine(const std::exception_ptr &failure) {
  const QString text = youtubeFailureText(failure);
  // UserError and non-standard exceptions give the sentence alone; a std::exception adds its
  // what() in parentheses.
  try {
    std::rethrow_exception(failure);
  } catch (const UserError &) {
  } catch (const std::exception &e) {
    return text + " (" + QString::fromUtf8(e.what()) + ")";
  } catch (...) {
  }
  return text;
}

}  // namespace

AsyncTask CliCommands::_subtitleYoutube(QString videoId, SubtitleRequest request) {
  // Only subtitle files come from a link; --format and --srt are still accepted.
  if (request.size)
    throw UserError(QStringLiteral("Link YouTube chỉ cho tệp phụ đề: không dùng --size."), UserError::Kind::Usage);
  _requireModel();
  // _requireModel has just made sure a preferred model exists.
  const ModelInfo model = *_models.preferred();
  const QFuture<ProjectPtr> opened =
      ProjectStore(_dataDir).openYoutube(videoId, request.language.value_or(settings().language()));
  const ProjectPtr project = co_await opened;
  // An explicit --language replaces whatever language the opened project has.
  if (request.language) project->language = *request.language;
  err("Dự án " + project->id);

  QString step;
  YoutubeAudioJob job;
  bool stopped = false;
  connect(&_interrupts, &InterruptWatcher::interrupted, &job, [&] {
    stopped = true;
    job.cancel();
  });
  QTimer poll;
  poll.setInterval(300);
  // Every 300 ms the recognition percent is shown under the label of the last step that status
  // reported.
  connect(&poll, &QTimer::timeout, &job, [&] {
    if (const std::optional<int> percent = job.recognitionProgress()) _progress.show(step, *percent);
  });
  poll.start();
  const auto status = [&](const QString &text, std::optional<double> fraction) {
    step = text;
    // A step without a fraction is shown with -1.
    _progress.show(text, fraction ? static_cast<int>(*fraction * 100) : -1);
  };
  std::exception_ptr failure;
  YoutubeAudioResult result;
  try {
    _stopIfInterrupted();
    const QFuture<YoutubeAudioResult> ran = job.run(project->language, model, _models, status, videoId);
    result = co_await ran;
  } catch (...) {
    failure = std::current_exception();
  }
  poll.stop();
  _progress.finish();
  // A project that already has subtitles is kept even when this run failed.
  if (failure && !project->transcribed()) {
    // A link that never got its subtitles leaves no project behind.
    const QFuture<void> removed = ProjectStore(_dataDir).remove(*project);
    co_await removed;
  }
  // A stop takes precedence over any failure and gives the Stopped status.
  if (stopped || _interrupts.raised()) throw UserError(QStringLiteral("Đã dừng."), UserError::Kind::Stopped);
  if (failure) throw UserError(youtubeFailureLine(failure));

  // The result is stored in the project, renamed if --name was given and saved. Then the subtitles
  // are written, as SRT unless --format says otherwise.
  takeYoutubeResult(*project, result, model, _dataDir);
  if (request.name) project->name = *request.name;
  const QFuture<void> saved = project->save();
  co_await saved;
  err(QString("%1 câu phụ đề").arg(project->segments.size()));
  out(_subs(project, request.format.value_or(SubtitleFormat::srt), request.output));
}

}  // namespace vexila
