#include "media/plane_scaling.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vexila::media {
namespace {

// The source samples [begin, end) under each target sample when `source` samples are
// spread over `target` ones; at least one, so a side that grows repeats samples.
struct Block {
  int begin;
  int end;
};

std::vector<Block> blocks(int source, int target) {
  std::vector<Block> result(target);
  for (int i = 0; i < target; ++i) {
    const int begin = std::min(static_cast<int>(std::int64_t(i) * source / target), source - 1);
    const int end = static_cast<int>(std::int64_t(i + 1) * source / target);
    result[i] = {begin, std::clamp(end, begin + 1, source)};
  }
  return result;
}

// Source position of each target index (sample centres aligned), as a lower index
// and a weight of the next one in 1/256.
struct Tap {
  int index;
  int next;
  int weight;
};

std::vector<Tap> bilinearTaps(int source, int target, int first, int count) {
  std::vector<Tap> taps(count);
  const double step = double(source) / target;
  for (int i = 0; i < count; ++i) {
    const double position = std::clamp((first + i + 0.5) * step - 0.5, 0.0, double(source - 1));
    const int index = static_cast<int>(position);
    taps[i] = {index, std::min(index + 1, source - 1), static_cast<int>(std::lround((position - index) * 256))};
  }
  return taps;
}

}  // namespace

void shrinkByArea(const Plane &from, const Plane &to) {
  const std::vector<Block> columns = blocks(from.width, to.width);
  const std::vector<Block> rows = blocks(from.height, to.height);
  std::vector<std::uint32_t> columnSums(from.width);
  for (int y = 0; y < to.height; ++y) {
    std::fill(columnSums.begin(), columnSums.end(), 0);
    for (int sourceY = rows[y].begin; sourceY < rows[y].end; ++sourceY) {
      const std::uint8_t *__restrict line = from.data + std::ptrdiff_t(sourceY) * from.linesize;
      std::uint32_t *__restrict sums = columnSums.data();
      for (int x = 0; x < from.width; ++x) sums[x] += line[x];
    }
    const int blockRows = rows[y].end - rows[y].begin;
    std::uint8_t *target = to.data + std::ptrdiff_t(y) * to.linesize;
    for (int x = 0; x < to.width; ++x) {
      std::uint32_t sum = 0;
      for (int sourceX = columns[x].begin; sourceX < columns[x].end; ++sourceX) sum += columnSums[sourceX];
      const std::uint32_t count = std::uint32_t(blockRows) * (columns[x].end - columns[x].begin);
      target[x] = static_cast<std::uint8_t>((sum + count / 2) / count);
    }
  }
}

void enlargeBilinear(const Plane &from, const Plane &to, PlaneRegion region) {
  if (region.width <= 0 || region.height <= 0) return;
  const std::vector<Tap> columns = bilinearTaps(from.width, to.width, region.x, region.width);
  const std::vector<Tap> rows = bilinearTaps(from.height, to.height, region.y, region.height);
  // Separable: the source rows the region reads are widened once (weights in 1/256),
  // then every target row is a blend of two widened rows with one weight, a loop
  // the compiler turns into vector code.
  const int firstRow = rows.front().index, lastRow = rows.back().next;
  std::vector<std::uint16_t> widened(std::size_t(lastRow - firstRow + 1) * region.width);
  for (int sourceY = firstRow; sourceY <= lastRow; ++sourceY) {
    const std::uint8_t *line = from.data + std::ptrdiff_t(sourceY) * from.linesize;
    std::uint16_t *wide = widened.data() + std::size_t(sourceY - firstRow) * region.width;
    for (int x = 0; x < region.width; ++x) {
      const Tap &column = columns[x];
      wide[x] =
          static_cast<std::uint16_t>(line[column.index] * (256 - column.weight) + line[column.next] * column.weight);
    }
  }
  for (int y = 0; y < region.height; ++y) {
    const Tap &row = rows[y];
    const std::uint16_t *__restrict upper = widened.data() + std::size_t(row.index - firstRow) * region.width;
    const std::uint16_t *__restrict lower = widened.data() + std::size_t(row.next - firstRow) * region.width;
    std::uint8_t *__restrict target = to.data + std::ptrdiff_t(region.y + y) * to.linesize + region.x;
    const std::uint32_t upperWeight = 256 - row.weight, lowerWeight = row.weight;
    for (int x = 0; x < region.width; ++x)
      target[x] = static_cast<std::uint8_t>((upper[x] * upperWeight + lower[x] * lowerWeight + 32768) >> 16);
  }
}

}  // namespace vexila::media
