#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace vexila {

class AppServices;
class Navigator;

// What a staged state works with: the window's page stack and the program's logic objects,
// whose data folder is a fresh temporary one for the whole gallery run.
struct GalleryContext {
  Navigator &navigator;
  AppServices &services;
};

// One image of the screen gallery: a name and how to bring the window into its state,
// starting from the first page.
struct GalleryShot {
  QString name;
  std::function<void(GalleryContext &context)> stage;
};

QList<GalleryShot> galleryShots();
// The YouTube watch page in its states.
QList<GalleryShot> youtubeShots();
// The editor screen, its frame sheet and the full-screen player.
QList<GalleryShot> editorShots();

// The project page, its processing view and its export and share panels.
QList<GalleryShot> projectShots();
// The editor's sheets: style, cue edit, hook title, tools, fillers, silences, find and replace.
QList<GalleryShot> sheetsShots();

// The home screen, its panels and dialogs, the first-run guide and the settings page.
QList<GalleryShot> homeShots();

}  // namespace vexila
