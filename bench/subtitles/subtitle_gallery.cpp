// Renders every look of the subtitles into PNG files, over a stand-in video picture, so
// that a person can compare them side by side: each preset, each font, each animation step,
// karaoke, keywords, bilingual and pinyin lines, hook title and bar, a cue cut with "…",
// the framed-video fills, in landscape and portrait. Also writes index.html showing them all.
// Usage: subtitle-gallery [folder]   (default: build/gallery/subtitles)
#include "subtitles/subtitle_renderer.h"
#include "subtitles/ui/framed_video.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>

#include <cstdio>

using namespace vexila;

namespace {

// Most pages use these two sizes, so each look can be compared in a landscape and a portrait
// frame.
const QSize kLandscape(960, 540);
const QSize kPortrait(540, 960);
// The cue used on most pages. It contains "phụ" and "đề", so the keyword options passed with it
// have words to mark.
const QString kCue = QStringLiteral("Xin chào các bạn, hôm nay mình nói về phụ đề tiếng Việt");

// A stand-in for a video picture: a dusky gradient with a lighter band, so that white,
// dark and coloured text all have something to stand on.
QImage picture(QSize size) {
  // The new image's pixels start undefined, but the first fillRect covers the whole rect, so no
  // pixel stays undefined.
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, size.width(), size.height());
  gradient.setColorAt(0, QColor(0x2b, 0x4a, 0x6f));
  gradient.setColorAt(0.5, QColor(0xc9, 0xa2, 0x7e));
  gradient.setColorAt(1, QColor(0x1d, 0x2b, 0x3a));
  painter.fillRect(image.rect(), gradient);
  // The lighter band starts at two thirds of the height and is a tenth of it tall: y 360 and 54 px
  // high at 540 px, y 640 and 96 px high at 960 px.
  painter.fillRect(QRect(0, size.height() * 2 / 3, size.width(), size.height() / 10), QColor(240, 240, 235));
  return image;
}

class Gallery {
 public:
  explicit Gallery(QString dir) : _dir(std::move(dir)) { QDir().mkpath(_dir); }

  // Each call paints `paint` over a fresh picture of `size`, saves it as name.png and records it.
  // Callers pass lambdas that capture by reference; they are safe to use only because `paint` runs
  // before add returns.
  void add(const QString &name, QSize size, const std::function<void(QPainter &, QSizeF)> &paint) {
    QImage image = picture(size);
    {
      // The painter lives in its own block so that it has ended before the image is saved, and all
      // drawing is finished when the file is written.
      QPainter painter(&image);
      painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
      paint(painter, QSizeF(size));
    }
    const QString file = name + ".png";
    image.save(QDir(_dir).filePath(file));
    // The names are kept relative to the folder and in call order, so index.html sits beside the
    // images and follows the order of main's calls.
    _files << file;
  }

  void writeIndex() const {
    QFile index(QDir(_dir).filePath("index.html"));
    // If index.html cannot be opened, the method returns with nothing written; the PNGs are
    // already saved by then.
    if (!index.open(QIODevice::WriteOnly)) return;
    QString html =
        "<!doctype html><meta charset=utf-8><title>Subtitle gallery</title>"
        "<style>body{background:#222;color:#ddd;font:13px sans-serif}"
        "figure{display:inline-block;margin:6px;vertical-align:top}"
        "img{max-height:360px;border:1px solid #444}</style>\n";
    // %1 appears twice and arg fills both, so the file name serves as the image source and as its
    // caption.
    for (const QString &file : _files)
      html += QStringLiteral("<figure><img src=\"%1\"><figcaption>%1</figcaption></figure>\n").arg(file);
    index.write(html.toUtf8());
  }

  const QString &dir() const { return _dir; }
  qsizetype count() const { return _files.size(); }

 private:
  QString _dir;
  QStringList _files;
};

// A square size counts as landscape, because only a strictly taller size is portrait.
QString orientation(QSize size) { return size.height() > size.width() ? "portrait" : "landscape"; }

void presets(Gallery &gallery) {
  for (const StylePreset &preset : kStylePresets)
    for (QSize size : {kLandscape, kPortrait})
      gallery.add(QStringLiteral("preset_%1_%2").arg(preset.key, orientation(size)), size, [&](QPainter &p, QSizeF s) {
        paintSubtitle(p, s, kCue, preset.style, {.keywords = {"phụ", "đề"}});
      });
}

void fonts(Gallery &gallery) {
  for (const SubtitleFont &font : kSubtitleFonts)
    for (int weight : {font.minWeight, font.maxWeight}) {
      const SubtitleStyle style = kDefaultStyle.copyWith({.font = font.family});
      SubtitleStyle weighted = style;
      weighted.weight = weight;
      gallery.add(QStringLiteral("font_%1_%2").arg(font.family).arg(weight), kLandscape, [&](QPainter &p, QSizeF s) {
        paintSubtitle(p, s, QStringLiteral("Tiếng Việt: ỗ ữ ặ Đ — 你好世界"), weighted);
      });
    }
}

void animations(Gallery &gallery) {
  for (CueAnimation animation : {CueAnimation::pop, CueAnimation::fade, CueAnimation::slide})
    for (int step = 0; step <= 6; ++step) {
      const SubtitleStyle style = kStylePresets[2].style.copyWith({.animation = animation});
      gallery.add(QStringLiteral("animation_%1_%2of6").arg(cueAnimationName(animation)).arg(step), kLandscape,
                  [&](QPainter &p, QSizeF s) { paintSubtitle(p, s, kCue, style, {.progress = step / 6.0}); });
    }
}

void karaoke(Gallery &gallery) {
  const SubtitleStyle style = kDefaultStyle.copyWith({.karaoke = true});
  // Four portrait pages, with activeWord 0 to 3, show the karaoke highlight moving across the
  // first four words.
  for (int word = 0; word < 4; ++word)
    gallery.add(QStringLiteral("karaoke_word%1").arg(word), kPortrait, [&](QPainter &p, QSizeF s) {
      paintSubtitle(p, s, kCue, style, {.activeWord = word, .keywords = {"phụ"}});
    });
}

void extraLines(Gallery &gallery) {
  // Bilingual and pinyin are both on here. The first page passes only a second line, the second
  // passes both pinyin and translation, and the third uses a preset with pinyin only.
  const SubtitleStyle both = kDefaultStyle.copyWith({.bilingual = true, .pinyin = true});
  for (QSize size : {kLandscape, kPortrait}) {
    gallery.add("bilingual_" + orientation(size), size, [&](QPainter &p, QSizeF s) {
      paintSubtitle(p, s, kCue, both,
                    {.second = QStringLiteral("Hello everyone, today we talk about Vietnamese subtitles")});
    });
    gallery.add("pinyin_translation_" + orientation(size), size, [&](QPainter &p, QSizeF s) {
      paintSubtitle(p, s, QStringLiteral("你好，今天我们聊聊字幕。"), both,
                    {.pinyin = QStringLiteral("nǐ hǎo, jīn tiān wǒ men liáo liáo zì mù."),
                     .second = QStringLiteral("Hello, today we talk about subtitles.")});
    });
    gallery.add("pinyin_boxed_" + orientation(size), size, [&](QPainter &p, QSizeF s) {
      paintSubtitle(p, s, QStringLiteral("你好，今天我们聊聊字幕。"), kStylePresets[4].style,
                    {.pinyin = QStringLiteral("nǐ hǎo, jīn tiān wǒ men liáo liáo zì mù.")});
    });
  }
}

void frames(Gallery &gallery) {
  for (QSize size : {kLandscape, kPortrait})
    for (BarPos bar : {BarPos::top, BarPos::bottom}) {
      const SubtitleStyle style = kDefaultStyle.copyWith({.bar = bar});
      // A single cue from 0 to 4000 ms. The hook title text is passed separately, so the hook and
      // the bar can be seen together.
      const Segments cues = {Segment{0, 4000, kCue, {"phụ"}, std::nullopt}};
      gallery.add(QStringLiteral("frame_hook_bar_%1_%2").arg(barPosName(bar), orientation(size)), size,
                  [&](QPainter &p, QSizeF s) {
                    paintFrame(p, s, {0, -1, 1, 1, 30}, cues, style, QStringLiteral("5 mẹo làm phụ đề nhanh"), {});
                  });
    }
}

void longCue(Gallery &gallery) {
  QStringList words;
  // Sixty copies of "từ" make the text far longer than kCue, so the renderer has to cut it.
  for (int i = 0; i < 60; ++i) words << QStringLiteral("từ");
  gallery.add("long_cue_ellipsis", kPortrait,
              [&](QPainter &p, QSizeF s) { paintSubtitle(p, s, words.join(' '), kDefaultStyle); });
}

void framedVideo(Gallery &gallery) {
  // The 640 × 360 source is 16:9, drawn into a 9:16 portrait frame, so each fill has bare space to
  // cover.
  const QImage source = picture(QSize(640, 360));
  for (FrameFill fill : {FrameFill::blur, FrameFill::black, FrameFill::crop})
    gallery.add("framed_9x16_" + fillName(fill), kPortrait, [&](QPainter &p, QSizeF s) {
      p.fillRect(QRectF(QPointF(), s), Qt::magenta);  // any pixel left unpainted shows
      paintFramedVideo(p, QRectF(QPointF(), s), source, "9:16", fill);
      paintSubtitle(p, s, kCue, kDefaultStyle);
    });
}

}  // namespace

int main(int argc, char **argv) {
  // The offscreen platform is set only when none is chosen, so the gallery runs without a display
  // and an explicit choice still wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // The default folder is fixed when compiling, from VEXILA_BINARY_DIR; a first argument replaces
  // it.
  Gallery gallery(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VEXILA_BINARY_DIR "/gallery/subtitles"));
  presets(gallery);
  fonts(gallery);
  animations(gallery);
  karaoke(gallery);
  extraLines(gallery);
  frames(gallery);
  longCue(gallery);
  framedVideo(gallery);
  // The index lists only the images added before this call, so it must come after every section.
  gallery.writeIndex();
  std::printf("%lld images and index.html in %s\n", (long long)gallery.count(), qPrintable(gallery.dir()));
  return 0;
}
