/*
 * Builds the two fixed palettes as aggregate initialisers. The values appear in AppColors member
 * order, from bg to shadow, followed by the dark flag.
 */
#include "core/ui/app_colors.h"

namespace vexila {

namespace {
// QColor::fromRgba reads the value as 0xAARRGGBB, so the top byte is the alpha.
QColor argb(unsigned value) { return QColor::fromRgba(value); }
}  // namespace

AppColors AppColors::light() {
  // This list is matched to the fields by position; reordering the members of AppColors would
  // silently swap colours.
  return {argb(0xFFF4F4F6),
          argb(0xFFFFFFFF),
          argb(0xFF18181B),
          argb(0xFFFFFFFF),
          argb(0xFF232327),
          argb(0xFF8A8A93),
          argb(0xFFE9E9ED),
          argb(0xFF2E2E34),
          argb(0xFFEFEFF2),
          argb(0xFFDDF59A),
          argb(0xFFE5484D),
          argb(0x0A000000),
          false};
}

AppColors AppColors::darkPalette() {
  return {argb(0xFF0E0E11),
          argb(0xFF1A1A1E),
          argb(0xFFF2F2F4),
          argb(0xFF141417),
          argb(0xFFEDEDF0),
          argb(0xFF96969F),
          argb(0xFF2A2A30),
          argb(0xFFE2E2E7),
          argb(0xFF26262C),
          argb(0xFFD3F08A),
          argb(0xFFFF6B6E),
          argb(0x33000000),
          true};
}

}  // namespace vexila
