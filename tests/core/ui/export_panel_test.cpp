/*
 * Tests the export panel. pickExport opens it over a pushed page, and each PanelRow's title,
 * subtitle and pill text is read into a Row. The expected rows give each output size with a file
 * size estimate that depends on the source size, the frame and the cuts. A last-export row appears
 * only while its file exists. Return on a row delivers that choice, and Escape delivers an empty
 * one. The callback stores the choice in the fixture so each test can read it after the panel
 * closes.
 */
#include "core/ui/export_panel.h"

#include "core/project.h"
#include "core/timestamp.h"
#include "core/ui/overlay.h"
#include "core/ui/panel_row.h"
#include "ui_test.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

using namespace vexila;

namespace {

struct Row {
  QString title, detail, pill;
  // The defaulted equality lets EXPECT_EQ compare whole lists of rows, and operator<< prints them
  // when a comparison fails.
  bool operator==(const Row &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Row &row) {
  return out << row.title.toStdString() << " | " << row.detail.toStdString() << " | " << row.pill.toStdString();
}

class ExportPanelTest : public UiTest {
 protected:
  // Every project lasts 60 s, so the estimates differ only by size, frame and cuts.
  Project project(int width, int height, const QString &frame = "source") {
    Project made("p1", folder.path(), currentTimestamp(), "vi");
    made.width = width;
    made.height = height;
    made.durationMs = 60'000;
    made.frame = frame;
    return made;
  }

  // Opens the panel over a window and reads its rows.
  QList<Row> rowsOf(const Project &shown) {
    Navigator *navigator = openWindow(QSize(1100, 800));
    navigator->push(new Page("Dự án"));
    settle();
    // The callback may run after the panel closes. It writes into the fixture's choice, which
    // outlives this call.
    pickExport(navigator, shown, [this](std::optional<ExportChoice> value) { choice = value; });
    settle();
    QList<Row> rows;
    for (PanelRow *row : openOverlay(navigator)->findChildren<PanelRow *>())
      rows.append({row->title(), row->subtitle(), row->pillText()});
    return rows;
  }

  QTemporaryDir folder;
  std::optional<ExportChoice> choice;
};

const Row kSrtRow{"File phụ đề (.srt)", "Để tải lên YouTube hoặc dùng trong phần mềm dựng khác", ""};

TEST_F(ExportPanelTest, OffersTheSizesOfTheOutputFrameWithTheirEstimates) {
  struct Case {
    const char *name;
    Project shown;
    QList<Row> rows;
  };
  Project withCut = project(3840, 2160);
  // With a 30 s cut, the estimates are about half those of a full 60 s export. The 720p row, for
  // example, drops from ~16 MB to ~8.1 MB.
  withCut.cuts = {{10'000, 40'000}};  // 30 s of the 60 are exported
  const std::vector<Case> cases{
      {"1920×1080",
       project(1920, 1080),
       {{"Video 720p · nhẹ", "1280×720", "~16 MB"}, {"Video 1080p · gốc", "1920×1080", "~35 MB"}, kSrtRow}},
      {"1280×720", project(1280, 720), {{"Video Gốc (720p)", "1280×720", "~16 MB"}, kSrtRow}},
      {"3840×2160 with a cut",
       withCut,
       {{"Video 720p · nhẹ", "1280×720", "~8.1 MB"},
        {"Video 1080p · nét", "1920×1080", "~18 MB"},
        {"Video 2160p · gốc", "3840×2160", "~45 MB"},
        kSrtRow}},
      {"1080×1920 reframed to 1:1",
       project(1080, 1920, "1:1"),
       {{"Video 720p · nhẹ", "720×720", "~9.5 MB"}, {"Video 1080p · gốc", "1080×1080", "~20 MB"}, kSrtRow}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rowsOf(c.shown), c.rows);
  }
}

TEST_F(ExportPanelTest, OffersTheLastExportOnlyWhileItsFileExists) {
  Project shown = project(1280, 720);
  shown.exportPath = folder.filePath("subtitled.mp4");
  // Only the 720p video row and the SRT row are shown.
  EXPECT_EQ(rowsOf(shown).size(), 2);  // the file is not there

  QFile file(*shown.exportPath);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("mp4");
  file.close();
  const QList<Row> rows = rowsOf(shown);
  ASSERT_EQ(rows.size(), 3);
  // Once the file exists, the last-export row comes first, and a "Xuất lại" heading separates it
  // from the other rows.
  EXPECT_EQ(rows.first(), (Row{"Video đã xuất", "Lưu vào thư viện hoặc chia sẻ", "Sẵn sàng"}));
  bool headed = false;
  for (QLabel *label : openOverlay(window.get())->findChildren<QLabel *>()) headed |= label->text() == "Xuất lại";
  EXPECT_TRUE(headed);
}

TEST_F(ExportPanelTest, ARowClosesThePanelWithItsChoice) {
  struct Case {
    int row;  // Tab presses from the first row
    ExportChoice::Kind kind;
  };
  for (const Case &c :
       {Case{0, ExportChoice::Kind::video}, Case{1, ExportChoice::Kind::video}, Case{2, ExportChoice::Kind::srt}}) {
    SCOPED_TRACE(c.row);
    choice.reset();
    rowsOf(project(1920, 1080));
    const QList<PanelRow *> rows = openOverlay(window.get())->findChildren<PanelRow *>();
    rows.at(c.row)->setFocus();
    QTest::keyClick(rows.at(c.row), Qt::Key_Return);
    settle();
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->kind, c.kind);
    if (c.kind == ExportChoice::Kind::video) {
      EXPECT_EQ(choice->option, exportOptions(1920, 1080).at(c.row));
    }
  }
  // Closed without a choice.
  rowsOf(project(1920, 1080));
  // The choice is set to a value first, so that the Escape case proves the callback writes an
  // empty optional rather than never running.
  choice = ExportChoice{};
  QTest::keyClick(openOverlay(window.get()), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(choice);
}

}  // namespace
