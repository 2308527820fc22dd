#include "subtitles/png_encoder.h"

#include <png.h>
#include <zlib.h>

namespace vexila {

namespace {

void appendBytes(png_structp png, png_bytep data, size_t length) {
  static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

// libpng reports errors by longjmp to the setjmp below, so nothing between the two may own
// a C++ object that needs destroying.
bool encodeRows(const QImage &rgba, QByteArray *out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, appendBytes, nullptr);
  png_set_IHDR(png, info, png_uint_32(rgba.width()), png_uint_32(rgba.height()), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, Z_BEST_SPEED);
  // Subtitle images are mostly runs of transparent pixels: run-length matching finds those
  // almost as well as the full search does, in less time (files are a fifth larger, but they
  // only live for the length of an export).
  png_set_compression_strategy(png, Z_RLE);
  png_write_info(png, info);
  for (int y = 0; y < rgba.height(); ++y) png_write_row(png, rgba.constScanLine(y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

QByteArray encodeFastPng(const QImage &image) {
  if (image.isNull()) return {};
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  QByteArray out;
  if (!encodeRows(rgba, &out)) return {};
  return out;
}

}  // namespace vexila
