#pragma once

#include "core/project.h"
#include "core/project_store.h"
#include "youtube/youtube_thumbnail.h"

#include <QAbstractListModel>
#include <QImage>
#include <QList>
#include <QSet>
#include <QSortFilterProxyModel>

namespace vexila {

// What a project card shows, gathered on a worker thread so that the main thread never reads
// a project file or decodes a thumbnail.
struct ProjectCard {
  ProjectPtr project;
  QString title;
  QString facts;                  // "12 câu · 10 phút trước"
  QString searchText;             // the title and every cue text, lower-case, one per line
  QString clock;                  // the output length as a clock; empty while the duration is unknown
  bool exported = false;          // the last export's file exists
  bool bilingual = false;         // bilingual style with at least one translation
  bool thumbnailMissing = false;  // the project has no "thumb.jpg"
  QImage thumbnail;               // decoded "thumb.jpg"; null when there is none
};

// The card of `project`, reading its export and thumbnail files.
ProjectCard readProjectCard(const ProjectPtr &project);

// The store's projects, newest first, as a list model. `reload` reads them again on a worker
// thread; the rows then follow the new list (rows removed, inserted and updated one by one,
// so views keep their scroll and their other rows). While the list is empty, the cards of the
// newest few are read first and shown while the rest is being read.
class ProjectListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role { CardRole = Qt::UserRole + 1 };

  explicit ProjectListModel(const ProjectStore &store, QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;

  const ProjectCard &card(int row) const { return _cards.at(row); }
  ProjectPtr project(int row) const { return _cards.at(row).project; }
  // False until the first reading has arrived.
  bool isLoaded() const { return _loaded; }

  void reload();
  // Makes the thumbnail of every listed project that lacks one: the media engine's for a project
  // from a video, the video's picture from YouTube (once while this list lives) for a YouTube
  // project. Each made thumbnail is read in and its row updated.
  void makeMissingThumbnails();
  // Where YouTube pictures are fetched from (tests serve them locally).
  void setYoutubeThumbnailServer(const QString &server) { _youtubeServer = server; }

 signals:
  // A reading has arrived and the rows follow it.
  void reloaded();

 private:
  void _apply(QList<ProjectCard> cards);
  void _readAll(quint64 generation);
  void _refreshCard(const QString &id);
  int _rowOf(const QString &id) const;

  ProjectStore _store;
  QList<ProjectCard> _cards;
  quint64 _generation = 0;  // a reading older than the newest one asked for is dropped
  bool _loaded = false;
  QSet<QString> _youtubeAsked;  // ids of the projects whose YouTube picture was asked for
  QString _youtubeServer = kYoutubeThumbnailServer;
};

// The projects a search shows: all when the query, trimmed and lower-cased, is empty, else
// those whose title or one of whose cue texts holds it.
class ProjectFilterModel : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit ProjectFilterModel(QObject *parent = nullptr);
  void setQuery(const QString &query);
  QString query() const { return _query; }

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

 private:
  QString _query;  // trimmed and lower-case
};

}  // namespace vexila

Q_DECLARE_METATYPE(const vexila::ProjectCard *)
