// The application icon as PNG images, embedded from src/app/res at build time.
#pragma once

#include <cstddef>
#include <span>

namespace app_icon {

struct IconImage {
  int side;
  const unsigned char* png;
  std::size_t size;
};

extern const std::span<const IconImage> ICON_IMAGES;

}  // namespace app_icon
