#pragma once

#include <QImage>

namespace vexila {

// A Gaussian blur of standard deviation `sigma` pixels, approximated by three
// successive box blurs in each direction. Edges repeat their outermost pixels, so
// a blurred picture keeps its brightness up to the border. The result is
// ARGB32_Premultiplied and has the size of the input.
QImage gaussianBlur(const QImage &image, double sigma);

}  // namespace vexila
