#pragma once
// The pictures of a design, drawn as the workstation photographs them: the
// object rendered (objects/Render) into the picture square of a window as
// large as the image maker's, and that square taken as the picture block
// images/IMA.<n> holds.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "labdata/SlideStats.h"
#include "objects/ObjectBase.h"
#include "objects/ObjectModel.h"
#include "objects/Render.h"
#include "platform/Framebuffer.h"
#include "platform/Graphics.h"
#include "platform/PictureBlock.h"

namespace kaze::labdata {

// One object of the base in one view, drawn at one zoom and perspective.
class PictureMaker {
 public:
  PictureMaker(const ObjectBase& base, double zoom, double perspective);

  PictureBlock Draw(const ObjectDef& def, const Angles& view);

 private:
  const ObjectBase& base_;
  double zoom_, perspective_;
  std::unique_ptr<Framebuffer> frame_;  // large: on the heap
  Graphics graphics_;
  RenderBuffers buffers_;
};

// A picture with what the pair measures take of it.
struct DrawnView {
  PictureBlock block;
  Outline outline;
};

// Every view drawn once, on first use.
class ViewCache {
 public:
  ViewCache(const ObjectBase& base, double zoom, double perspective) : maker_(base, zoom, perspective) {}

  // `def` is a definition of the base given to the constructor.
  const DrawnView& View(const ObjectDef& def, const Angles& view);
  std::size_t Drawn() const { return views_.size(); }

 private:
  PictureMaker maker_;
  std::map<std::tuple<const ObjectDef*, int, int, int>, DrawnView> views_;
};

}  // namespace kaze::labdata
