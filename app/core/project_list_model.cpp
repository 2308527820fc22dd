/*
 * Builds project cards on worker threads and keeps a list model in step with the store. reload
 * takes a new generation number and reads cards off the main thread: first the newest kGlimpse
 * when the list is empty, then all of them. A reply whose generation is no longer the newest is
 * dropped. _apply turns each reading into row removals, in-place updates and grouped inserts, and
 * falls back to a reset when the order breaks. makeMissingThumbnails starts fetches or
 * media-engine calls, and each success re-reads a single card; ProjectFilterModel filters rows by
 * each card's lower-cased searchText.
 */
#include "core/project_list_model.h"

#include "core/relative_time.h"
#include "core/run_async.h"
#include "core/video_engine_client.h"
#include "subtitles/time_texts.h"
#include "youtube/youtube_thumbnail.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace vexila {

namespace {

constexpr int kGlimpse = 24;  // cards read first while the list is empty: more than a screenful

// The cue count is shown only once the project is transcribed, and the creation time always
// follows, so an untranscribed project shows the time part alone.
QString factsLine(const Project &project) {
  QStringList parts;
  if (project.transcribed()) parts << QString::number(project.segments.size()) + QStringLiteral(" câu");
  parts << relativeTime(toLocalDateTime(project.createdAt));
  return parts.join(QStringLiteral(" · "));
}

bool hasTranslation(const Segments &segments) {
  return std::any_of(segments.begin(), segments.end(),
                     [](const Segment &cue) { return cue.translation && !cue.translation->isEmpty(); });
}

}  // namespace

ProjectCard readProjectCard(const ProjectPtr &project) {
  ProjectCard card;
  card.project = project;
  card.title = project->title();
  card.facts = factsLine(*project);
  QStringList texts{card.title.toLower()};
  for (const Segment &cue : project->segments) texts << cue.text.toLower();
  card.searchText = texts.join('\n');
  if (project->durationMs > 0) card.clock = clockText(project->outputMs());
  // A stored path is not enough: the file must still exist as a regular file, so an export deleted
  // outside the app shows as not exported.
  card.exported = project->exportPath && QFileInfo(*project->exportPath).isFile();
  card.bilingual = project->style.bilingual && hasTranslation(project->segments);
  const QString thumb = project->thumbPath();
  // A missing file marks the card for makeMissingThumbnails, and thumbnail stays a null image.
  if (QFileInfo::exists(thumb)) {
    card.thumbnail.load(thumb);
  } else {
    card.thumbnailMissing = true;
  }
  return card;
}

ProjectListModel::ProjectListModel(const ProjectStore &store, QObject *parent)
    : QAbstractListModel(parent), _store(store) {}

int ProjectListModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : static_cast<int>(_cards.size());
}

QVariant ProjectListModel::data(const QModelIndex &index, int role) const {
  // A row past the end yields an empty QVariant instead of reaching at() out of range.
  if (!index.isValid() || index.row() >= _cards.size()) return {};
  const ProjectCard &card = _cards.at(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return card.title;
    case Qt::AccessibleDescriptionRole:
      return card.facts;
    case CardRole:
      // The pointer leads into _cards, so a view must not keep it past the next change of the
      // rows.
      return QVariant::fromValue(&card);
    default:
      return {};
  }
}

void ProjectListModel::reload() {
  // Each call takes a fresh generation, so readings still in flight from earlier calls compare
  // unequal and are discarded. When cards are already shown, the glimpse is skipped and everything
  // is read at once.
  const quint64 generation = ++_generation;
  if (!_cards.isEmpty()) return _readAll(generation);
  // The newest few first, then the rest: the first cards show without waiting for all.
  runAsync([store = _store] {
    QList<ProjectCard> cards;
    for (const ProjectPtr &project : store.listNewest(kGlimpse)) cards.append(readProjectCard(project));
    return cards;
  }).then(this, [this, generation](const QList<ProjectCard> &cards) {
    if (generation != _generation) return;
    // The glimpse is applied only onto a list that is still empty; the full reading follows under
    // the same generation either way.
    if (_cards.isEmpty()) _apply(cards);
    _readAll(generation);
  });
}

void ProjectListModel::_readAll(quint64 generation) {
  runAsync([store = _store] {
    QList<ProjectCard> cards;
    for (const ProjectPtr &project : store.list()) cards.append(readProjectCard(project));
    return cards;
  }).then(this, [this, generation](const QList<ProjectCard> &cards) {
    if (generation != _generation) return;
    _apply(cards);
    // _loaded becomes true only with a full reading, never with the glimpse.
    _loaded = true;
    emit reloaded();
  });
}

// Rows missing from the new list are removed first, bottom up, so the row numbers still to be
// checked stay valid. Example: shown A,B,C and new D,A,C. B is removed; D is not shown, so a run
// of one is inserted at row 0; A and C then match rows 1 and 2 and are updated in place.
void ProjectListModel::_apply(QList<ProjectCard> cards) {
  QSet<QString> kept;
  for (const ProjectCard &card : cards) kept.insert(card.project->id);
  for (int row = static_cast<int>(_cards.size()) - 1; row >= 0; --row) {
    if (kept.contains(_cards.at(row).project->id)) continue;
    beginRemoveRows({}, row, row);
    _cards.removeAt(row);
    endRemoveRows();
  }
  // The rows left are in the new list's order (both newest first): walk the new list, update
  // what stays and insert each run of new cards at once.
  QSet<QString> shown;
  for (const ProjectCard &card : std::as_const(_cards)) shown.insert(card.project->id);
  for (int row = 0; row < cards.size();) {
    const QString &id = cards.at(row).project->id;
    if (row < _cards.size() && _cards.at(row).project->id == id) {
      _cards[row] = cards.at(row);
      emit dataChanged(index(row), index(row));
      ++row;
      continue;
    }
    if (shown.contains(id)) {
      // Moved against the order (a creation time changed by hand): start over.
      beginResetModel();
      _cards = std::move(cards);
      endResetModel();
      return;
    }
    // end extends over the following cards not yet shown, so a run of new cards costs a single
    // insert notification.
    int end = row + 1;
    while (end < cards.size() && !shown.contains(cards.at(end).project->id)) ++end;
    beginInsertRows({}, row, end - 1);
    for (int i = row; i < end; ++i) _cards.insert(i, cards.at(i));
    endInsertRows();
    row = end;
  }
}

// A linear search by id; because rows can move between a request and its reply, callers look the
// row up again instead of keeping an index.
int ProjectListModel::_rowOf(const QString &id) const {
  for (int row = 0; row < _cards.size(); ++row)
    if (_cards.at(row).project->id == id) return row;
  return -1;
}

// Only cards read without thumb.jpg are tried. Each success goes through _refreshCard, which
// re-reads the whole card so the new picture is decoded off the main thread.
void ProjectListModel::makeMissingThumbnails() {
  for (const ProjectCard &card : std::as_const(_cards)) {
    if (!card.thumbnailMissing) continue;
    const Project &project = *card.project;
    if (project.youtubeId) {
      // Fetched once while the list lives: a video without a picture is not asked for again
      // every time the list is read.
      if (_youtubeAsked.contains(project.id)) continue;
      // The id is marked before the fetch starts, so a call made while it is still in flight does
      // not ask again.
      _youtubeAsked.insert(project.id);
      fetchYoutubeThumbnail(
          *project.youtubeId, project.thumbPath(), this,
          [this, id = project.id](bool stored) {
            if (stored) _refreshCard(id);
          },
          _youtubeServer);
      continue;
    }
    // A project without a YouTube id gets its thumbnail from its source.mp4 through the media
    // engine. A false result or a failure leaves thumbnailMissing set, so a later call tries
    // again.
    VideoEngineClient::thumbnail(QDir(project.dir).filePath("source.mp4"), project.thumbPath())
        .then(this,
              [this, id = project.id](bool made) {
                if (made) _refreshCard(id);
              })
        .onFailed(this, [] {
          // The card keeps its placeholder.
        });
  }
}

void ProjectListModel::_refreshCard(const QString &id) {
  const int row = _rowOf(id);
  if (row < 0) return;
  runAsync([project = _cards.at(row).project] {
    return readProjectCard(project);
  }).then(this, [this, id](const ProjectCard &card) {
    // The row is looked up again because a reload may have moved or removed the card meanwhile; a
    // reading for a removed card is dropped.
    const int now = _rowOf(id);
    if (now < 0) return;
    _cards[now] = card;
    emit dataChanged(index(now), index(now));
  });
}

ProjectFilterModel::ProjectFilterModel(QObject *parent) : QSortFilterProxyModel(parent) {}

void ProjectFilterModel::setQuery(const QString &query) {
  // Normalising before the comparison makes a query that differs only in case or surrounding
  // spaces a no-op, with no refiltering.
  const QString normal = query.trimmed().toLower();
  if (normal == _query) return;
  _query = normal;
  invalidateFilter();
}

bool ProjectFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const {
  if (_query.isEmpty()) return true;
  // With a query set, every row of a source model other than ProjectListModel is rejected.
  const auto *model = qobject_cast<const ProjectListModel *>(sourceModel());
  return model && model->card(sourceRow).searchText.contains(_query);
}

}  // namespace vexila
