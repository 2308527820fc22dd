/*
 * Checks the page slider's animated change and its swipe threshold on three labelled pages in a
 * 600 × 400 window. The helpers read pages as the slider's direct QLabel children in the order
 * they were added, so an index here is a page index. currentIndex moves as soon as a change
 * starts, while visibility and positions follow the animation.
 */
#include "core/ui/page_slider.h"

#include "ui_test.h"

#include <QLabel>

namespace vexila {
namespace {

class PageSliderTest : public UiTest {
 protected:
  // A shown slider of three labelled pages, 600 × 400.
  PageSlider *slider() {
    openWindow(QSize(600, 400));
    auto *pages = new PageSlider(window.get());
    for (const char *name : {"Một", "Hai", "Ba"}) pages->addPage(new QLabel(name));
    pages->setGeometry(0, 0, 600, 400);
    pages->show();
    return pages;
  }

  static QList<int> shownPages(PageSlider *pages) {
    QList<int> shown;
    // Direct children only, so labels nested inside a page would not shift the indices.
    const QList<QLabel *> labels = pages->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < labels.size(); ++i)
      if (labels[i]->isVisible()) shown.append(i);
    return shown;
  }

  static QWidget *page(PageSlider *pages, int index) {
    return pages->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).at(index);
  }

  // Ten evenly spaced moves with the left button held; integer division keeps each x whole, e.g.
  // 500 to 400 moves in 10 px steps.
  static void drag(PageSlider *pages, int from, int to) {
    const int y = 200;
    QTest::mousePress(pages, Qt::LeftButton, {}, QPoint(from, y));
    for (int step = 1; step <= 10; ++step) {
      QMouseEvent move(QEvent::MouseMove, QPointF(from + (to - from) * step / 10, y), pages->mapToGlobal(QPointF(0, 0)),
                       Qt::NoButton, Qt::LeftButton, {});
      QApplication::sendEvent(pages, &move);
    }
    QTest::mouseRelease(pages, Qt::LeftButton, {}, QPoint(to, y));
  }
};

TEST_F(PageSliderTest, AChangeSlidesBothPagesAcrossThenShowsOnlyTheNewOne) {
  PageSlider *pages = slider();
  EXPECT_EQ(shownPages(pages), QList<int>{0});

  pages->slideTo(1);
  EXPECT_EQ(pages->currentIndex(), 1);  // at once, so that a second key press goes on from there
  EXPECT_TRUE(pages->isSliding());
  QTest::qWait(PageSlider::kSlideMs / 3);
  EXPECT_EQ(shownPages(pages), (QList<int>{0, 1}));
  // A third of the way through the slide, the old page has moved off to the left and the new one
  // is entering from the right.
  EXPECT_LT(page(pages, 0)->x(), 0);
  EXPECT_GT(page(pages, 1)->x(), 0);
  EXPECT_LT(page(pages, 1)->x(), 600);

  ASSERT_TRUE(QTest::qWaitFor([&] { return !pages->isSliding(); }, 2000));
  EXPECT_EQ(shownPages(pages), QList<int>{1});
  EXPECT_EQ(page(pages, 1)->geometry(), QRect(0, 0, 600, 400));

  // Out-of-range targets clamp to the last and first pages; the second call starts before the
  // first slide ends.
  pages->slideTo(7);
  EXPECT_EQ(pages->currentIndex(), 2);
  pages->slideTo(-1);
  EXPECT_EQ(pages->currentIndex(), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pages->isSliding(); }, 2000));
  EXPECT_EQ(shownPages(pages), QList<int>{0});
}

TEST_F(PageSliderTest, ASwipePastAFifthTurnsThePageAndAShortOneSlidesBack) {
  PageSlider *pages = slider();
  QList<int> changes;
  QObject::connect(pages, &PageSlider::currentChanged, [&](int index) { changes.append(index); });

  drag(pages, 500, 400);  // a sixth of the width
  // 100 px is under a fifth of 600 px (120 px), so the page stays and slides back to x = 0.
  EXPECT_EQ(pages->currentIndex(), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pages->isSliding(); }, 2000));
  EXPECT_EQ(page(pages, 0)->x(), 0);

  drag(pages, 500, 300);  // a third, to the left: the next page
  EXPECT_EQ(pages->currentIndex(), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pages->isSliding(); }, 2000));
  EXPECT_EQ(shownPages(pages), QList<int>{1});

  drag(pages, 100, 300);  // to the right: back
  EXPECT_EQ(pages->currentIndex(), 0);
  drag(pages, 100, 500);  // past the first page: it stays
  EXPECT_EQ(pages->currentIndex(), 0);
  // Only the two real turns emit; the short swipe and the swipe past the first page emit nothing.
  EXPECT_EQ(changes, (QList<int>{1, 0}));
}

}  // namespace
}  // namespace vexila
