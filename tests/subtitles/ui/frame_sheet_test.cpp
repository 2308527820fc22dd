/*
 * Checks the frame sheet against a project of a given source size: which frame shapes are offered,
 * that picking one writes the project's frame at once, and when the fill chips appear. sessionFor
 * must run before sheet, because the sheet is built on the session that sessionFor makes.
 */
#include "subtitles/ui/frame_sheet.h"

#include "../../core/ui/ui_test.h"
#include "core/timestamp.h"
#include "subtitles/editor_session.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vexila;

namespace {

class FrameSheetTest : public UiTest {
 protected:
  EditorSession &sessionFor(int width, int height) {
    const QString dir = data.filePath("projects/1714550000123");
    QDir().mkpath(dir);
    project = std::make_shared<Project>("1714550000123", dir, currentTimestamp(), "vi");
    project->width = width;
    project->height = height;
    session = std::make_unique<EditorSession>(project);
    return *session;
  }
  FrameSheet *sheet() {
    openWindow(QSize(800, 600));
    auto *frames = new FrameSheet(*session, window.get());
    frames->show();
    return frames;
  }
  // Takes only checkable buttons that are visible within the sheet, in child order, so hidden fill
  // chips are left out.
  static QStringList chips(QWidget *sheet) {
    QStringList labels;
    for (QPushButton *button : sheet->findChildren<QPushButton *>())
      if (button->isCheckable() && button->isVisibleTo(sheet)) labels.append(button->text());
    return labels;
  }
  static QPushButton *chip(QWidget *sheet, const QString &label) {
    for (QPushButton *button : sheet->findChildren<QPushButton *>())
      if (button->text() == label) return button;
    return nullptr;
  }
  // Treats the sheet's last QLabel child as its footer note.
  static QString footer(QWidget *sheet) { return sheet->findChildren<QLabel *>().last()->text(); }

  void TearDown() override {
    window.reset();
    if (session) session->lastSave().waitForFinished();
  }

  QTemporaryDir data;
  ProjectPtr project;
  std::unique_ptr<EditorSession> session;
};

TEST_F(FrameSheetTest, APortraitSourceIsNotOfferedItsOwnShape) {
  sessionFor(1080, 1920);
  QWidget *frames = sheet();
  // For a 1080×1920 portrait source, 9:16 is not among the offered chips, and "Gốc" is chosen at
  // first.
  EXPECT_EQ(chips(frames), QStringList({"Gốc", "4:5", "1:1", "16:9"}));
  EXPECT_TRUE(chip(frames, "Gốc")->isChecked());
  EXPECT_EQ(footer(frames), QStringLiteral(u"Giữ nguyên khung của video."));
}

TEST_F(FrameSheetTest, ChoosingAFrameReframesAtOnceAndOffersTheFills) {
  sessionFor(1920, 1080);
  QWidget *frames = sheet();
  chip(frames, "9:16")->click();
  // The choice is written to the project as soon as the chip is clicked, with no confirm step.
  EXPECT_EQ(project->frame, "9:16");
  EXPECT_TRUE(chip(frames, "9:16")->isChecked());
  // For a 1920×1080 source, the footer names an export size of 1080×1920.
  EXPECT_EQ(footer(frames), QStringLiteral(u"Xuất 1080×1920. Phụ đề tự xếp lại theo khung mới."));
  EXPECT_TRUE(chip(frames, QStringLiteral(u"Nền mờ"))->isVisibleTo(frames));
  // The blur fill is the one checked when the fills first appear.
  EXPECT_TRUE(chip(frames, QStringLiteral(u"Nền mờ"))->isChecked());
  chip(frames, QStringLiteral(u"Cắt cho đầy"))->click();
  EXPECT_EQ(project->fill, FrameFill::crop);
  // Back to the source's shape: the fills go, and the fill keeps its value.
  chip(frames, QStringLiteral(u"Gốc"))->click();
  EXPECT_FALSE(chip(frames, QStringLiteral(u"Nền mờ"))->isVisibleTo(frames));
  EXPECT_EQ(project->fill, FrameFill::crop);
  // Changing the frame leaves the project with no export path.
  EXPECT_FALSE(project->exportPath.has_value());
}

}  // namespace
