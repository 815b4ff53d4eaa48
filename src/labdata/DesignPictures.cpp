#include "labdata/DesignPictures.h"

#include <utility>

#include "labdata/ImageExport.h"

namespace kaze::labdata {

namespace {

// Window `1`'s inside on the 640x480 screen is 315 pixels square; the picture
// square (kPictureRect) lies 10 pixels in from its corner, and only the
// square is kept, so where the window sits on the screen does not matter.
constexpr int kWindowSide = 315;

}  // namespace

PictureMaker::PictureMaker(const ObjectBase& base, double zoom, double perspective)
    : base_(base), zoom_(zoom), perspective_(perspective), frame_(std::make_unique<Framebuffer>()), graphics_(*frame_) {
  graphics_.SetViewPort(0, 0, kWindowSide - 1, kWindowSide - 1, true);
}

PictureBlock PictureMaker::Draw(const ObjectDef& def, const Angles& view) {
  double zoom = zoom_;  // Render writes back a fitted zoom
  Render(graphics_, buffers_, base_, def, kPictureRect, view, perspective_, zoom);
  return graphics_.GetImage(kPictureRect.Left, kPictureRect.Top, kPictureRect.Left + kPictureSide - 1,
                            kPictureRect.Top + kPictureSide - 1);
}

const DrawnView& ViewCache::View(const ObjectDef& def, const Angles& view) {
  const auto key = std::make_tuple(&def, int{view.X}, int{view.Y}, int{view.Z});
  if (const auto found = views_.find(key); found != views_.end()) return found->second;
  DrawnView drawn{maker_.Draw(def, view), {}};
  // Measured from the block as slide-stats reads it back from the image file.
  drawn.outline = OutlineOf(*DecodePictureBlock(drawn.block));
  return views_.emplace(key, std::move(drawn)).first->second;
}

}  // namespace kaze::labdata
